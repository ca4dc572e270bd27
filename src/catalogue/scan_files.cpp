/*
 * Lists one folder once and filters and sorts the names in memory, passing a failed listing on to
 * the caller as its error.
 */
#include "catalogue/scan_files.hpp"

#include <algorithm>
#include <string_view>

#include "platform/directory.hpp"
#include "platform/large_pages.hpp"

namespace quellin {

Result<std::vector<std::string>> scanFiles(const std::string& folder) {
    auto entries = platform::listDirectory(folder);
    if (!entries) return std::unexpected(entries.error());
    std::vector<std::string> names;
    platform::reserveLarge(names, entries->size());
    for (platform::DirectoryEntry& entry : *entries) {
        // A view into the entry's own string, so the ending is tested before that string is moved
        // out.
        const std::string_view name = entry.name;
        if (entry.kind == platform::EntryKind::Folder) continue;
        if (name.ends_with(".wav") || name.ends_with(".mp3")) names.push_back(std::move(entry.name));
    }
    // std::string compares as unsigned bytes (char_traits<char>::lt).
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace quellin
