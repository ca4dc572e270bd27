#include "platform/console_window.hpp"

#include <windows.h>

#include <cstdio>

namespace quellin::platform {
namespace {

// One process attached to the console means nobody else (a shell) will keep
// its window open after we end.
bool consoleIsOurs() {
    DWORD processes[2];
    return GetConsoleProcessList(processes, 2) == 1;
}

bool inputIsConsole() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

}  // namespace

void holdConsoleBeforeExit() {
    if (!consoleIsOurs() || !inputIsConsole()) return;
    std::fputs("Press Enter to close this window.\n", stdout);
    std::fflush(stdout);
    for (int c = std::getchar(); c != '\n' && c != EOF; c = std::getchar()) {
    }
}

}  // namespace quellin::platform
