#include "platform/write_in_progress.hpp"

#include <windows.h>

#include "platform/windows_path.hpp"

namespace quellin::platform {

bool openForWritingElsewhere(const std::string& path) {
    auto name = extendedPath(path);
    if (!name) return false;
    // Reading without sharing writing fails while a writer has it open.
    HANDLE file = CreateFileW(name->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION;
    CloseHandle(file);
    return false;
}

}  // namespace quellin::platform
