#pragma once
// Removes Unicode white space from both ends of a text without copying it.
#include <string_view>

namespace quellin {

// White space: tab, line feed, vertical tab, form feed, carriage return,
// space, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F,
// U+205F and U+3000. Bytes that are not valid UTF-8 are never white space.
std::string_view trimSpace(std::string_view text);

}  // namespace quellin
