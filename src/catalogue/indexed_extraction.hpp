#pragma once
// Extraction that reads only the files the index cannot answer for.
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "catalogue/catalogue_index.hpp"
#include "common/error.hpp"
#include "platform/file_status.hpp"

namespace quellin {

// An outcome that the index holds, turned into a record only when it is
// asked for: a start makes each record once, in its final place.
struct KeptOutcome {
    std::shared_ptr<const IndexView> index;
    const IndexView::Entry* entry = nullptr;
};

// A file as the catalogue knows it. The outcome is held where it was made:
// among those of the files read in one batch, or in the index. Tens of
// thousands of states thus take a third of the memory they would with the
// outcome in each, and touching memory is much of what a start costs.
struct FileState {
    std::string name;
    std::optional<platform::FileStatus> status;  // taken before the file was read; nothing when that failed
    std::shared_ptr<const Result<Record>> read;  // what reading the file gave
    std::optional<KeptOutcome> kept;             // or what the index holds
};

FileState fileWithOutcome(std::string name, std::optional<platform::FileStatus> status, Result<Record> outcome);

// The file's outcome, wherever it is held; "not read" when nowhere.
Result<Record> outcomeOf(const FileState& file);

struct IndexedExtraction {
    std::vector<FileState> files;  // one per name, in the order of the names
    std::size_t entriesUsed = 0;   // files answered by their index entry
    std::vector<std::size_t> readAt;  // the files that were read
};

// A state for each name, in the names' order, with the file's status.
std::vector<FileState> filesWithStatus(std::vector<std::string> names);

// A file whose status matches its entry in `index` (when there is one)
// keeps the entry's outcome; the others are read, all in one batch. The
// files are in ascending byte order of name, as the index's entries are.
IndexedExtraction extractWithIndex(std::vector<FileState> files, const std::shared_ptr<const IndexView>& index);

// Whether the entries that indexEntries() would make of `files` are the
// index's own entries for these names: every file worth an entry was
// answered by one, and the index holds no entry for another of them.
bool sameEntries(const IndexedExtraction& extraction, std::size_t entriesForTheseNames, platform::FileTime listedAt);

// A status taken at `now` of a file changed in the last moments may not show
// a change still to come within the file system's time resolution: such a
// file is read again next time rather than trusted.
bool settledAt(const platform::FileStatus& status, platform::FileTime now);

platform::FileTime currentFileTime();

// The entries worth keeping: the outcomes of files that are settled at
// `listedAt` and were read whole (a record, or no metadata in them).
std::vector<IndexEntry> indexEntries(std::span<const FileState> files, platform::FileTime listedAt);

}  // namespace quellin
