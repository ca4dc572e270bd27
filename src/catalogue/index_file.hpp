#pragma once
// The catalogue index on disk: one file per recordings folder in the user's
// cache folder, private to the user, replaced whole.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "catalogue/catalogue_index.hpp"
#include "common/error.hpp"

namespace quellin {

struct IndexLocation {
    std::string folder;  // the recordings folder's absolute path
    std::string path;    // its index file
    std::uint64_t zone = 0;
    // Other accounts had access to the cache folder, which is private now:
    // the console line that says so, or "".
    std::string folderNotice;
};

// Where the index of the folder at `absolutePath` lives, in the cache folder
// made owner-only; fails when there is no cache folder the user owns.
Result<IndexLocation> indexLocation(std::string absolutePath);

// The index, when the file holds a whole one of this version, made for this
// folder under these zone rules, in at most `maxBytes` (indexBytesBound);
// nothing otherwise (missing, damaged, foreign, old, oversized or unsafe
// files are left to be replaced). The temporaries of an index write that a
// run did not finish go first.
std::optional<IndexView> loadIndex(const IndexLocation& location, std::uint64_t maxBytes);

Result<void> saveIndex(const IndexLocation& location, std::span<const IndexEntryRef> entries);

}  // namespace quellin
