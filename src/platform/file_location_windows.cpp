/*
 * Asks the system for the final path of the open file and of the current directory, then lets
 * pathLiesIn compare the two. The relative name goes unused, since the handle already identifies
 * the file. A path that cannot be found is returned as an error, never as false.
 */
#include "platform/file_location.hpp"

#include <windows.h>

#include <string>

#include "platform/windows_text.hpp"

namespace quellin::platform {
namespace {

// The handle's path with every link and junction resolved, in the same form
// for the file and for the folder so that they compare.
Result<std::string> finalPath(HANDLE handle) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) return fail("GetFinalPathNameByHandle: " + systemMessage(GetLastError()));
        // On success the length leaves out the terminating null; when the buffer is too small it
        // is the larger size needed. A path needing 300 characters therefore fails this test
        // against 260 and goes round again with 301.
        if (length < path.size()) {
            path.resize(length);
            return toUtf8(path);
        }
        path.resize(length + 1);
    }
}

}  // namespace

Result<bool> liesInWorkingFolder(const ReadableFile& file, std::string_view) {
    HANDLE folder = CreateFileW(L".", 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) return fail("open the working folder: " + systemMessage(GetLastError()));
    auto folderPath = finalPath(folder);
    // Closed before the result is checked, so the error return does not leak the handle.
    CloseHandle(folder);
    if (!folderPath) return std::unexpected(folderPath.error());
    auto path = finalPath(reinterpret_cast<HANDLE>(file.handle()));
    if (!path) return std::unexpected(path.error());
    return pathLiesIn(*path, *folderPath, '\\');
}

}  // namespace quellin::platform
