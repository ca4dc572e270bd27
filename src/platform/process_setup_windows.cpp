#include "platform/process_setup.hpp"

#include <windows.h>

#include <cstdio>
#include <fcntl.h>
#include <io.h>

namespace quellin::platform {

void prepareProcess() {
    // The console shows our UTF-8 bytes (Persian text, emoji) as UTF-8.
    SetConsoleOutputCP(CP_UTF8);
    // Lines end in a bare line feed, whether they go to a console, a pipe or
    // a file: no CR is added, and multi-byte characters are written whole.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    // A drive with no medium must give an error, not a dialog box.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

}  // namespace quellin::platform
