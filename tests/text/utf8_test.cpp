/*
 * Decodes one character from the start of each sample and, for the well-formed ones, encodes it
 * again to check that the same bytes return. Malformed samples must give the replacement character
 * and a length of one byte.
 */
#include "text/utf8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace quellin {
namespace {

struct Case {
    std::string_view bytes;
    char32_t codePoint;
    // Bytes taken by the decoder, which for malformed input is fewer than the sample may hold:
    // "\xE2\x80" takes 1 of 2.
    std::size_t length;
};

TEST(Utf8, DecodesWellFormedSequencesAndTakesOneByteOfAnythingElse) {
    const Case cases[] = {
        {"A", U'A', 1},
        {"\xC2\x80", 0x80, 2},
        {"\xDB\xB1", 0x6F1, 2},  // an Extended Arabic-Indic one
        {"\xE2\x80\xA8", 0x2028, 3},
        {"\xEF\xBF\xBD", 0xFFFD, 3},
        {"\xF0\x9F\x93\x9E", 0x1F4DE, 4},
        {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
        {"\xC0\xAF", replacementCharacter, 1},          // over-long
        {"\xE0\x80\xAF", replacementCharacter, 1},      // over-long
        {"\xED\xA0\x80", replacementCharacter, 1},      // a surrogate
        {"\xF4\x90\x80\x80", replacementCharacter, 1},  // above U+10FFFF
        {"\xE2\x80", replacementCharacter, 1},          // cut short
        {"\x80", replacementCharacter, 1},              // a lone continuation byte
        {"\xFF", replacementCharacter, 1},
    };
    for (const Case& c : cases) {
        const DecodedChar decoded = decodeUtf8(c.bytes, 0);
        EXPECT_EQ(decoded.codePoint, c.codePoint) << testing::PrintToString(std::string(c.bytes));
        EXPECT_EQ(decoded.length, c.length) << testing::PrintToString(std::string(c.bytes));
        // Malformed samples are skipped, as their bytes cannot come back. "\xFF" has length 1 and
        // matches its size, so the code point rules it out, while a genuine U+FFFD is three bytes
        // long and is encoded.
        if (c.length == c.bytes.size() && (c.codePoint != replacementCharacter || c.length == 3)) {
            std::string encoded;
            appendUtf8(encoded, c.codePoint);
            EXPECT_EQ(encoded, c.bytes);
        }
    }
}

}  // namespace
}  // namespace quellin
