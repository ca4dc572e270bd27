#pragma once
// A console window that exists only for this program (Windows opens one when
// the program is started from the file manager) closes the moment the program
// ends, before anyone can read why it ended.

namespace quellin::platform {

// Called on every early end: when the console belongs to this program alone
// and its input is that console, asks for Enter and waits for it. Does nothing
// otherwise (a shell's console, pipes, files, and on POSIX systems always).
void holdConsoleBeforeExit();

}  // namespace quellin::platform
