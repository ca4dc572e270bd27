/*
 * Asks for the current folder as UTF-16, enlarging the buffer until it fits, and returns it as
 * UTF-8.
 */
#include "platform/working_folder.hpp"

#include <windows.h>

#include <vector>

#include "platform/windows_text.hpp"

namespace quellin::platform {

Result<std::string> workingFolderPath() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
        if (length == 0) return fail("GetCurrentDirectory: " + systemMessage(GetLastError()));
        // A fit returns the length without the terminator, otherwise the size needed.
        if (length < buffer.size()) return toUtf8(std::wstring_view(buffer.data(), length));
        buffer.resize(length + 1);
    }
}

}  // namespace quellin::platform
