#pragma once
// The program's first phase: the banner, then the folder's first look with
// its console lines.
#include <cstddef>
#include <expected>
#include <memory>

#include "catalogue/folder_catalogue.hpp"
#include "common/command_line.hpp"

namespace quellin {

// What the serving phase receives: the catalogue after its first look (its
// records newest first), which following the folder goes on with, and the
// file count.
struct Catalogue {
    std::unique_ptr<FolderCatalogue> catalogue;
    std::size_t filesFound = 0;
};

// The run ended before serving; the process exits with this status.
struct EarlyExit {
    int status = 0;
};

// Writes the catalogue run's console lines. `absolutePath` names the
// folder's index (nothing: no index).
std::expected<Catalogue, EarlyExit> runCatalogue(const CommandLine& options, Folder& folder,
                                                 std::optional<std::string> absolutePath);

}  // namespace quellin
