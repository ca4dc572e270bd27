#pragma once
// The program's first phase: banner, listing, extraction, ordering.
#include <cstddef>
#include <expected>
#include <vector>

#include "catalogue/index_file.hpp"
#include "catalogue/indexed_extraction.hpp"
#include "catalogue/record.hpp"
#include "common/command_line.hpp"

namespace quellin {

// What the serving phase receives: records newest first, and the file count.
struct Catalogue {
    std::vector<Record> records;
    std::size_t filesFound = 0;
    // Every listed file with its status and outcome, in listing order: where
    // following the folder's changes starts from.
    std::vector<FileState> files;
    platform::FileTime listedAt;  // a moment before their status was taken
    std::optional<IndexLocation> index;  // nothing with --no-index or without a cache folder
    std::vector<IndexEntry> otherEntries;  // the sub-folders' entries that a top-only run keeps
};

// The run ended before serving; the process exits with this status.
struct EarlyExit {
    int status = 0;
};

// Writes the catalogue run's console lines; works on the current directory.
std::expected<Catalogue, EarlyExit> runCatalogue(const CommandLine& options);

}  // namespace quellin
