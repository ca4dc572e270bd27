#pragma once
// The rules a relative path must pass before it is handed to Windows as a
// file below the working folder. Plain text rules, so they build and are
// tested on every system; only the Windows file layer applies them.
#include <string_view>

namespace quellin::platform {

// `relativePath` has "/" between names. False when Windows would read the
// path as something other than names below the folder: a drive or stream
// (":"), a backslash, a NUL, or a reserved device name (CON, PRN, AUX, NUL,
// COM1..9, LPT1..9, CONIN$, CONOUT$), also with an extension as in "con.wav".
bool isPlainWindowsRelativePath(std::string_view relativePath);

// Whether one name is a reserved device name, compared as Windows does:
// case-insensitively, on the part before the first "." or ":", trailing
// spaces dropped.
bool isReservedWindowsName(std::string_view name);

}  // namespace quellin::platform
