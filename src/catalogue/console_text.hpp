#pragma once
// File names and system messages inside a console line. A name may hold any
// byte but "/" and NUL: a line feed would split its skip line in two, escape
// sequences would reach the terminal, and other bytes would break the UTF-8
// of the output.
#include <string>
#include <string_view>

namespace quellin {

// The text with control characters (C0, DEL and C1) and every byte that is
// not part of valid UTF-8 written as \xNN; everything else as it stands.
std::string consoleText(std::string_view text);

}  // namespace quellin
