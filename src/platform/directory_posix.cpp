#include "platform/directory.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "platform/large_pages.hpp"
#include "platform/system_error.hpp"

namespace quellin::platform {
namespace {

EntryKind kindOf(const std::string& folder, const dirent& entry) {
    if (entry.d_type == DT_DIR) return EntryKind::Folder;
    if (entry.d_type == DT_LNK) return EntryKind::Link;
    if (entry.d_type != DT_UNKNOWN) return EntryKind::Other;
    // Some file systems do not fill in the type; ask without following links.
    struct stat status {};
    const std::string path = folder + "/" + entry.d_name;
    if (::lstat(path.c_str(), &status) != 0) return EntryKind::Other;
    if (S_ISDIR(status.st_mode)) return EntryKind::Folder;
    if (S_ISLNK(status.st_mode)) return EntryKind::Link;
    return EntryKind::Other;
}

}  // namespace

Result<std::vector<DirectoryEntry>> listDirectory(const std::string& path) {
    DIR* folder = ::opendir(path.c_str());
    if (folder == nullptr) return systemFailure("open " + path, lastSystemError());
    std::vector<DirectoryEntry> entries;
    // A folder's size in bytes says about how many entries it holds (some
    // tens of bytes each on common file systems): room for them at once
    // spares the copies of a growing list in folders of tens of thousands.
    struct stat status {};
    if (::fstat(::dirfd(folder), &status) == 0 && status.st_size > 0)
        reserveLarge(entries, std::min<std::size_t>(static_cast<std::size_t>(status.st_size) / 32, 1 << 20));
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(folder);
        if (entry == nullptr) {
            const std::error_code code = lastSystemError();
            ::closedir(folder);
            if (code.value() != 0) return systemFailure("readdirent " + path, code);
            return entries;
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        entries.push_back({std::string(name), kindOf(path, *entry)});
    }
}

}  // namespace quellin::platform
