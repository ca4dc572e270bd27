#include "platform/file_size.hpp"

#include <windows.h>

#include "platform/windows_path.hpp"
#include "platform/windows_text.hpp"

namespace quellin::platform {

Result<std::int64_t> fileSize(const std::string& path) {
    auto name = extendedPath(path);
    if (!name) return fail("stat " + path + ": " + name.error().message);
    // Opening (rather than reading the entry's attributes) follows links.
    HANDLE file = CreateFileW(name->c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return fail("stat " + path + ": " + systemMessage(GetLastError()));
    LARGE_INTEGER size{};
    const bool known = GetFileSizeEx(file, &size);
    const DWORD code = GetLastError();
    CloseHandle(file);
    if (!known) return fail("stat " + path + ": " + systemMessage(code));
    return static_cast<std::int64_t>(size.QuadPart);
}

}  // namespace quellin::platform
