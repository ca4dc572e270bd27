#pragma once
// Extraction that reads only the files the index cannot answer for.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "catalogue/catalogue_index.hpp"
#include "common/error.hpp"
#include "platform/file_status.hpp"

namespace quellin {

struct FileState {
    std::string name;
    std::optional<platform::FileStatus> status;  // taken before the file was read; nothing when that failed
    Result<Record> outcome = fail("not read");
};

// One state per name, in the order of the names. A file whose status matches
// its entry in `index` (when there is one) takes the entry's outcome; the
// others are read, all in one batch.
std::vector<FileState> extractWithIndex(const std::vector<std::string>& names, const CatalogueIndex* index);

// A status taken at `now` of a file changed in the last moments may not show
// a change still to come within the file system's time resolution: such a
// file is read again next time rather than trusted.
bool settledAt(const platform::FileStatus& status, platform::FileTime now);

platform::FileTime currentFileTime();

// The entries worth keeping: the outcomes of files that are settled at
// `listedAt` and were read whole (a record, or no metadata in them).
std::vector<IndexEntry> indexEntries(std::span<const FileState> files, platform::FileTime listedAt);

}  // namespace quellin
