#pragma once
// The lines the user enters in the program's console while it serves: each
// asks for a fresh address to open.
#include <functional>

namespace quellin::platform {

// Calls `onLine` once for each line read from standard input, and returns
// when the input ends or cannot be read (none, closed, a file at its end).
// On POSIX systems a program in the background of its terminal is not
// stopped for reading it: the read fails and is tried again a second later.
void forEachInputLine(const std::function<void()>& onLine);

}  // namespace quellin::platform
