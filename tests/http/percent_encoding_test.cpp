/*
 * Checks percentDecode and percentEncodePath against fixed strings, then feeds the encoder's
 * output back through the decoder. Decoding can fail, so a malformed escape is told apart from a
 * valid path.
 */
#include "http/percent_encoding.hpp"

#include <gtest/gtest.h>

namespace quellin::http {
namespace {

TEST(PercentDecode, DecodesEscapesAndKeepsEverythingElse) {
    struct Case {
        std::string_view raw;
        std::string_view decoded;
    };
    // Escaped dots and slashes become plain ones, so a path can gain dot segments by decoding:
    // "/%2e%2E/x" gives "/../x". Hex digits count in either case.
    const Case cases[] = {
        {"/files/a.wav", "/files/a.wav"},
        {"/files/a%20b.wav", "/files/a b.wav"},
        {"/files%2Fa.wav", "/files/a.wav"},
        {"/%2e%2E/x", "/../x"},
        {"/a+b", "/a+b"},  // "+" means "+" in a path
        {"/%25%23%3F", "/%#?"},
        {"/%D8%B3", "/\xD8\xB3"},
        {"", ""},
    };
    for (const Case& c : cases) {
        auto decoded = percentDecode(c.raw);
        // The row with the empty string needs a value too: nothing to decode is not a failure.
        ASSERT_TRUE(decoded) << c.raw;
        EXPECT_EQ(*decoded, c.decoded) << c.raw;
    }
}

TEST(PercentDecode, RefusesMalformedEscapesAndNulBytes) {
    for (std::string_view raw : {"/%", "/%4", "/%zz", "/a%2", "/%g0", "/%00", "/a%00.wav"}) {
        EXPECT_FALSE(percentDecode(raw)) << raw;
    }
}

TEST(PercentEncodePath, EscapesWhatAPathCannotCarryAndRoundTrips) {
    EXPECT_EQ(percentEncodePath("/files/a b.wav"), "/files/a%20b.wav");
    EXPECT_EQ(percentEncodePath("/x%y#z?w"), "/x%25y%23z%3Fw");
    EXPECT_EQ(percentEncodePath("/a-b_c.~d/e:f@g;h=i&j+k,l$"), "/a-b_c.~d/e:f@g;h=i&j+k,l$");
    EXPECT_EQ(percentEncodePath("/\xD8\xB3\x01"), "/%D8%B3%01");
    // Byte 0 is left out because percentDecode refuses "%00", so it could not come back.
    std::string every;
    for (int byte = 1; byte < 256; ++byte) every += static_cast<char>(byte);
    EXPECT_EQ(percentDecode(percentEncodePath(every)), every);
}

}  // namespace
}  // namespace quellin::http
