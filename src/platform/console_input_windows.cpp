#include "platform/console_input.hpp"

#include <windows.h>

namespace quellin::platform {

void forEachInputLine(const std::function<void()>& onLine) {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (input == nullptr || input == INVALID_HANDLE_VALUE) return;
    DWORD mode = 0;
    if (GetConsoleMode(input, &mode)) {
        // A console gives whole lines once Enter is pressed.
        wchar_t buffer[256];
        for (;;) {
            DWORD count = 0;
            if (!ReadConsoleW(input, buffer, sizeof buffer / sizeof buffer[0], &count, nullptr) || count == 0) return;
            for (DWORD i = 0; i < count; ++i) {
                if (buffer[i] == L'\n') onLine();
            }
        }
    }
    // A pipe or a file: its end, or a broken pipe, ends the reading.
    char buffer[512];
    for (;;) {
        DWORD count = 0;
        if (!ReadFile(input, buffer, sizeof buffer, &count, nullptr) || count == 0) return;
        for (DWORD i = 0; i < count; ++i) {
            if (buffer[i] == '\n') onLine();
        }
    }
}

}  // namespace quellin::platform
