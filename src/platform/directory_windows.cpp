/*
 * Lists a folder through the wide-character find functions, turning each entry into a UTF-8 name
 * and a kind. The path goes through extendedPath and gets a wildcard; the opening call then yields
 * both the search handle and the first entry, and the loop fetches the rest. FindHandle closes the
 * search on every way out, and a failure drops the entries gathered so far.
 */
#include "platform/directory.hpp"

#include <windows.h>

#include <string_view>

#include "platform/system_error.hpp"
#include "platform/windows_path.hpp"
#include "platform/windows_text.hpp"

namespace quellin::platform {
namespace {

// Symbolic links and junctions to folders carry the folder attribute too;
// like symbolic links elsewhere, they are reported as links.
EntryKind kindOf(const WIN32_FIND_DATAW& entry) {
    // dwReserved0 holds a reparse tag only when this attribute is set, so the attribute is tested
    // first. Entries with other tags are judged by their folder attribute below.
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
        (entry.dwReserved0 == IO_REPARSE_TAG_SYMLINK || entry.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT)) {
        return EntryKind::Link;
    }
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return EntryKind::Other;
    return EntryKind::Folder;
}

class FindHandle {
public:
    explicit FindHandle(HANDLE handle) : handle_(handle) {}
    // Copying is ruled out because two owners would close the same handle twice.
    FindHandle(const FindHandle&) = delete;
    FindHandle& operator=(const FindHandle&) = delete;
    ~FindHandle() {
        if (handle_ != INVALID_HANDLE_VALUE) FindClose(handle_);
    }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

}  // namespace

Result<std::vector<DirectoryEntry>> listDirectory(const std::string& path) {
    auto folder = extendedPath(path);
    if (!folder) return std::unexpected(wrap("open " + path, folder.error()));
    std::wstring pattern = *folder;
    // A drive's root already ends in a backslash, so it gets no second one.
    if (!pattern.ends_with(L'\\')) pattern += L'\\';
    pattern += L'*';

    WIN32_FIND_DATAW entry{};
    HANDLE found = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr,
                                    FIND_FIRST_EX_LARGE_FETCH);
    // Windows Vista knows neither the short form nor the large fetch.
    if (found == INVALID_HANDLE_VALUE && GetLastError() == ERROR_INVALID_PARAMETER)
        found = FindFirstFileExW(pattern.c_str(), FindExInfoStandard, &entry, FindExSearchNameMatch, nullptr, 0);
    FindHandle search(found);
    if (search.get() == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        // A folder with no entries at all (a drive's root can be one).
        if (code == ERROR_FILE_NOT_FOUND) return std::vector<DirectoryEntry>();
        return systemFailure("open " + path, {static_cast<int>(code), std::system_category()});
    }
    std::vector<DirectoryEntry> entries;
    // The first entry is already filled in, so it is handled before FindNextFileW is called;
    // `continue` still reaches that call in the condition.
    do {
        const std::wstring_view name = entry.cFileName;
        if (name == L"." || name == L"..") continue;
        entries.push_back({toUtf8(name), kindOf(entry)});
    } while (FindNextFileW(search.get(), &entry));
    // Read at once, before another system call can replace the code that ended the loop.
    const DWORD code = GetLastError();
    if (code != ERROR_NO_MORE_FILES)
        return systemFailure("readdirent " + path, {static_cast<int>(code), std::system_category()});
    return entries;
}

}  // namespace quellin::platform
