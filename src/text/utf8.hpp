#pragma once
// UTF-8 reading and writing shared by the text conversions: every byte that
// does not begin a well-formed sequence is read as one U+FFFD of length one,
// so callers walk any byte string without losing their place.
#include <cstddef>
#include <string>
#include <string_view>

namespace quellin {

inline constexpr char32_t replacementCharacter = 0xFFFD;

struct DecodedChar {
    char32_t codePoint;
    std::size_t length;  // bytes taken from the text, at least 1
};

// Decodes the character that starts at `at` (which must lie inside `text`).
// Over-long forms, encoded surrogates, values above U+10FFFF and cut-short
// sequences are invalid.
constexpr DecodedChar decodeUtf8(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    const std::size_t left = text.size() - at;
    const DecodedChar invalid{replacementCharacter, 1};
    if (lead < 0x80) return {lead, 1};
    const auto continuation = [&](std::size_t i, unsigned char low, unsigned char high) {
        return i < left && byte(at + i) >= low && byte(at + i) <= high;
    };
    if (lead >= 0xC2 && lead <= 0xDF) {
        if (!continuation(1, 0x80, 0xBF)) return invalid;
        return {static_cast<char32_t>((lead & 0x1F) << 6 | (byte(at + 1) & 0x3F)), 2};
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        if (!continuation(1, low, high) || !continuation(2, 0x80, 0xBF)) return invalid;
        return {static_cast<char32_t>((lead & 0x0F) << 12 | (byte(at + 1) & 0x3F) << 6 |
                                      (byte(at + 2) & 0x3F)),
                3};
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        if (!continuation(1, low, high) || !continuation(2, 0x80, 0xBF) ||
            !continuation(3, 0x80, 0xBF))
            return invalid;
        return {static_cast<char32_t>((lead & 0x07) << 18 | (byte(at + 1) & 0x3F) << 12 |
                                      (byte(at + 2) & 0x3F) << 6 | (byte(at + 3) & 0x3F)),
                4};
    }
    return invalid;
}

inline void appendUtf8(std::string& out, char32_t codePoint) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

}  // namespace quellin
