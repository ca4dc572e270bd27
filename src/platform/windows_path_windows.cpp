/*
 * Builds an absolute path in the extended form from the current folder and a relative path. The
 * folder's own form picks the prefix, then the names are added one at a time.
 */
#include "platform/windows_path.hpp"

#include <windows.h>

#include "platform/system_error.hpp"
#include "platform/windows_text.hpp"

namespace quellin::platform {
namespace {

Result<std::wstring> workingFolder() {
    std::wstring folder(MAX_PATH, L'\0');
    while (true) {
        // On success the length leaves out the terminator, so a fit is always smaller than the
        // buffer. If 300 is asked for, the next call gets 300 and returns 299.
        DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data());
        if (length == 0) return systemFailure("working folder", lastSystemError());
        if (length < folder.size()) {
            folder.resize(length);
            return folder;
        }
        folder.resize(length);  // too small: `length` counts the terminator
    }
}

}  // namespace

Result<std::wstring> extendedPath(std::string_view relativePath) {
    auto relative = toWide(relativePath);
    if (!relative) return std::unexpected(relative.error());
    auto folder = workingFolder();
    if (!folder) return std::unexpected(folder.error());

    std::wstring path;
    // Tested first, because this prefix also begins with the two backslashes of a share.
    if (folder->starts_with(LR"(\\?\)")) {
        path = *folder;
    } else if (folder->starts_with(LR"(\\)")) {
        // \\srv\data becomes \\?\UNC\srv\data.
        path = LR"(\\?\UNC\)" + folder->substr(2);  // \\server\share\...
    } else {
        path = LR"(\\?\)" + *folder;
    }
    // The "\\?\" form gives "." and ".." no meaning, so they are resolved
    // here: "." dropped, ".." refused (callers never climb out).
    std::wstring_view rest = *relative;
    while (!rest.empty()) {
        std::size_t end = rest.find_first_of(L"/\\");
        std::wstring_view name = rest.substr(0, end);
        rest = end == std::wstring_view::npos ? std::wstring_view() : rest.substr(end + 1);
        if (name.empty() || name == L".") continue;
        if (name == L"..") return fail("path leaves the working folder", std::make_error_code(std::errc::permission_denied));
        if (!path.ends_with(L'\\')) path += L'\\';
        path += name;
    }
    return path;
}

}  // namespace quellin::platform
