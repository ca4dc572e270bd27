/*
 * Checks the hexadecimal and ASCII helpers against fixed strings and over the range of byte
 * values. The hex tests cover writing digits and reading them back, and the ASCII tests pin which
 * bytes case folding and trimming may touch.
 */
#include <gtest/gtest.h>

#include <string>

#include "text/ascii.hpp"
#include "text/hex.hpp"

namespace quellin {
namespace {

TEST(Hex, FixedWidthMostSignificantFirstInEitherCase) {
    std::string out;
    appendHex(out, 0x0123456789abcdefull, 16);
    EXPECT_EQ(out, "0123456789abcdef");
    out.clear();
    appendHex(out, 0x2028, 4);
    appendHex(out, 0xabc, 2, HexLetters::Upper);  // only the low digits
    appendHexByte(out, 0x0F);
    appendHexByte(out, 0xE9, HexLetters::Upper);
    EXPECT_EQ(out, "2028BC0fE9");
}

TEST(Hex, EveryByteValueReadsBack) {
    for (unsigned value = 0; value < 16; ++value) {
        EXPECT_EQ(hexValue(hexDigit(value)), static_cast<int>(value));
        EXPECT_EQ(hexValue(hexDigit(value, HexLetters::Upper)), static_cast<int>(value));
        EXPECT_TRUE(isLowerHexDigit(hexDigit(value)));
    }
    // Where char is signed, values from 128 up become negative here, so a lookup indexed by plain
    // char would go astray.
    for (int c = 0; c < 256; ++c) {
        const char ch = static_cast<char>(c);
        const bool digit = (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
        EXPECT_EQ(hexValue(ch) >= 0, digit) << c;
        EXPECT_EQ(isLowerHexDigit(ch), digit && !(ch >= 'A' && ch <= 'F')) << c;
    }
}

TEST(Ascii, FoldsOnlyAsciiLetters) {
    EXPECT_EQ(lowerAscii("Content-TYPE: \xC3\x89t\xC3\xA9 Z@[`"), "content-type: \xC3\x89t\xC3\xA9 z@[`");
    EXPECT_TRUE(equalsIgnoringCase("CONIN$", "conin$"));
    EXPECT_TRUE(equalsIgnoringCase("", ""));
    EXPECT_FALSE(equalsIgnoringCase("con", "co"));
    // These differ by 0x20, just as 'A' and 'a' do, so a comparison that merely ignored that bit
    // would call them equal.
    EXPECT_FALSE(equalsIgnoringCase("@", "`"));  // the bytes just before 'A' and 'a'
    EXPECT_FALSE(equalsIgnoringCase("\xC3\x89", "\xC3\xA9"));  // no Unicode folding
}

TEST(Ascii, TrimsOnlySpacesAndTabs) {
    EXPECT_EQ(trimSpacesAndTabs(" \t a b\t "), "a b");
    // Line ends are not trimmed, and they shield nothing behind them.
    EXPECT_EQ(trimSpacesAndTabs("\r\na\n"), "\r\na\n");
    EXPECT_EQ(trimSpacesAndTabs(" \t"), "");
}

}  // namespace
}  // namespace quellin
