#pragma once
// The catalogue index on disk: one file per recordings folder in the user's
// cache folder, private to the user, replaced whole.
#include <cstdint>
#include <optional>
#include <string>

#include "catalogue/catalogue_index.hpp"
#include "common/error.hpp"

namespace quellin {

struct IndexLocation {
    std::string folder;  // the recordings folder's absolute path
    std::string path;    // its index file
    std::uint64_t zone = 0;
};

// Where the index of the folder at `absolutePath` lives; fails when there is
// no cache folder to keep it in.
Result<IndexLocation> indexLocation(std::string absolutePath);

// The index, when the file holds a whole one of this version, made for this
// folder under these zone rules; nothing otherwise (missing, damaged,
// foreign or old files are left to be replaced).
std::optional<IndexView> loadIndex(const IndexLocation& location);

Result<void> saveIndex(const IndexLocation& location, const CatalogueIndex& index);

}  // namespace quellin
