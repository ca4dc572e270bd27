#pragma once
// ASCII digits to the Persian digit forms U+06F0..U+06F9.
#include <array>
#include <string>
#include <string_view>

namespace quellin {

inline constexpr std::array<char32_t, 10> farsiDigits = {
    0x06F0, 0x06F1, 0x06F2, 0x06F3, 0x06F4, 0x06F5, 0x06F6, 0x06F7, 0x06F8, 0x06F9};

// Always valid UTF-8: each byte that is not part of a well-formed sequence
// comes out as one U+FFFD.
std::string toFarsiNumbers(std::string_view s);

}  // namespace quellin
