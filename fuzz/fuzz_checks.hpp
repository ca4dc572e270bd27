#pragma once
// What the fuzz targets assert, written apart from the code under test so an
// invariant is checked against an independent reading of the bytes.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace quellin::fuzz {

// A failed invariant is a crash, so libFuzzer keeps the input that caused it.
[[noreturn]] inline void failCheck(const char* condition, const char* file, int line, std::string_view detail) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n  %.*s\n", file, line, condition,
                 static_cast<int>(detail.size() > 2000 ? 2000 : detail.size()), detail.data());
    std::abort();
}

#define FUZZ_CHECK(condition, detail)                                          \
    do {                                                                       \
        if (!(condition)) ::quellin::fuzz::failCheck(#condition, __FILE__, __LINE__, (detail)); \
    } while (false)

// Length of the well-formed UTF-8 sequence at `at`, or 0 (RFC 3629 table 3-7:
// no over-long forms, no surrogates, nothing above U+10FFFF).
inline std::size_t validSequenceLength(std::string_view text, std::size_t at) {
    auto b = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    std::size_t left = text.size() - at;
    unsigned char c = b(0);
    auto inRange = [&](std::size_t i, unsigned lo, unsigned hi) { return i < left && b(i) >= lo && b(i) <= hi; };
    if (c <= 0x7F) return 1;
    if (c >= 0xC2 && c <= 0xDF) return inRange(1, 0x80, 0xBF) ? 2 : 0;
    if (c == 0xE0) return inRange(1, 0xA0, 0xBF) && inRange(2, 0x80, 0xBF) ? 3 : 0;
    if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF)
        return inRange(1, 0x80, 0xBF) && inRange(2, 0x80, 0xBF) ? 3 : 0;
    if (c == 0xED) return inRange(1, 0x80, 0x9F) && inRange(2, 0x80, 0xBF) ? 3 : 0;
    if (c == 0xF0) return inRange(1, 0x90, 0xBF) && inRange(2, 0x80, 0xBF) && inRange(3, 0x80, 0xBF) ? 4 : 0;
    if (c >= 0xF1 && c <= 0xF3)
        return inRange(1, 0x80, 0xBF) && inRange(2, 0x80, 0xBF) && inRange(3, 0x80, 0xBF) ? 4 : 0;
    if (c == 0xF4) return inRange(1, 0x80, 0x8F) && inRange(2, 0x80, 0xBF) && inRange(3, 0x80, 0xBF) ? 4 : 0;
    return 0;
}

inline bool isValidUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = validSequenceLength(text, at);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

// The text with every byte that is not part of a well-formed sequence
// replaced by U+FFFD, one replacement per byte.
inline std::string replaceInvalidBytes(std::string_view text) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = validSequenceLength(text, at);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            ++at;
        } else {
            out.append(text.substr(at, length));
            at += length;
        }
    }
    return out;
}

inline std::string printable(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        }
    }
    return out;
}

}  // namespace quellin::fuzz
