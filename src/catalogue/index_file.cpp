/*
 * Places a recordings folder's index in the user's cache folder, then loads or writes it through
 * the resulting IndexLocation.
 */
#include "catalogue/index_file.hpp"

#include "platform/user_files.hpp"

namespace quellin {

Result<IndexLocation> indexLocation(std::string absolutePath) {
    auto cache = platform::programFolder(platform::UserFolder::Cache);
    if (!cache) return std::unexpected(cache.error());
    auto privacy = platform::keepFolderPrivate(*cache);
    if (!privacy) return std::unexpected(privacy.error());
    // Windows takes "/" between the parts of such a path as well.
    std::string path = *cache + "/" + indexFileName(absolutePath);
    // The path above is built from absolutePath, so the string may be moved away only here.
    return IndexLocation{std::move(absolutePath), std::move(path), timeZoneFingerprint(), std::move(privacy->notice)};
}

std::optional<IndexView> loadIndex(const IndexLocation& location, std::uint64_t maxBytes) {
    platform::removeStaleTemporaries(location.path);
    auto bytes = platform::readUserFile(location.path, maxBytes);
    if (!bytes) return std::nullopt;
    auto index = IndexView::parse(std::move(*bytes));
    // The path does not depend on the zone, so an index written under other zone rules is found
    // here and refused by this comparison.
    if (!index || index->folder() != location.folder || index->zone() != location.zone) return std::nullopt;
    return index;
}

Result<void> saveIndex(const IndexLocation& location, std::span<const IndexEntryRef> entries) {
    // Stores the same folder and zone that loadIndex later compares.
    return platform::writeUserFile(location.path, encodeIndex(location.folder, location.zone, entries));
}

}  // namespace quellin
