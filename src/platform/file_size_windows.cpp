/*
 * Opens the path just long enough to ask its size, requesting only the right to read attributes
 * rather than content. The backup flag lets a folder be opened as well.
 */
#include "platform/file_size.hpp"

#include <windows.h>

#include "platform/system_error.hpp"
#include "platform/windows_path.hpp"

namespace quellin::platform {

Result<std::int64_t> fileSize(const std::string& path) {
    auto name = extendedPath(path);
    if (!name) return std::unexpected(wrap("stat " + path, name.error()));
    // Opening (rather than reading the entry's attributes) follows links.
    HANDLE file = CreateFileW(name->c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return systemFailure("stat " + path, lastSystemError());
    LARGE_INTEGER size{};
    const bool known = GetFileSizeEx(file, &size);
    // Taken before CloseHandle, which may replace the last error; it means something only when the
    // size query failed.
    const std::error_code code = lastSystemError();
    CloseHandle(file);
    if (!known) return systemFailure("stat " + path, code);
    return static_cast<std::int64_t>(size.QuadPart);
}

}  // namespace quellin::platform
