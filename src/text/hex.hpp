#pragma once
// Hexadecimal digits: writing values as fixed-width hex and reading one digit.
#include <cstdint>
#include <string>

namespace quellin {

enum class HexLetters { Lower, Upper };

// The digit of the low four bits of `value`.
constexpr char hexDigit(std::uint64_t value, HexLetters letters = HexLetters::Lower) {
    constexpr const char* lower = "0123456789abcdef";
    constexpr const char* upper = "0123456789ABCDEF";
    return (letters == HexLetters::Lower ? lower : upper)[value & 0xF];
}

// The low `width` digits of `value`, most significant first.
inline void appendHex(std::string& out, std::uint64_t value, int width, HexLetters letters = HexLetters::Lower) {
    for (int shift = 4 * (width - 1); shift >= 0; shift -= 4) out += hexDigit(value >> shift, letters);
}

// One byte as two digits.
inline void appendHexByte(std::string& out, unsigned char byte, HexLetters letters = HexLetters::Lower) {
    appendHex(out, byte, 2, letters);
}

// 0 to 15 for a digit of either case, -1 for anything else.
constexpr int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

constexpr bool isLowerHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

}  // namespace quellin
