// The small readers of event lines: trimming, values, key:value fields, times.
#include <gtest/gtest.h>

#include <vector>

#include "catalogue/event_time.hpp"
#include "catalogue/kv_record.hpp"
#include "catalogue/trim.hpp"

namespace quellin {
namespace {

using namespace std::string_literals;

TEST(TrimSpace, RemovesUnicodeWhiteSpaceFromBothEnds) {
    struct Case {
        std::string input, expected;
    };
    // White space counts only as a complete UTF-8 sequence at an end of the text. A lone A0 is not
    // U+00A0, which is C2 A0. In the case ending in E2 80 80 80, the stray last byte shields the
    // U+2000 before it. A NUL is kept too, so " \0 " shrinks to one byte.
    const std::vector<Case> cases{
        {"", ""},
        {" \t\n\v\f\rx y\r\n", "x y"},
        {"\u0085\u00a0\u1680x\u2000\u200a\u2028\u2029\u202f\u205f\u3000", "x"},
        {"\u200bx\u200b", "\u200bx\u200b"},  // zero-width space is not white space
        {"\xa0x\xc2", "\xa0x\xc2"},          // broken sequences are not white space
        {"x\xe2\x80\x80\x80", "x\xe2\x80\x80\x80"},
        {" \0 "s, "\0"s},
        {"\u3000", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(trimSpace(c.input), c.expected) << c.input;
}

// What parseKV keeps of a value (cleanValueCut).
TEST(ParseKV, ValuesKeepPrintableAsciiAndAreTrimmed) {
    struct Case {
        std::string input, expected;
    };
    // The printable range ends at "~": the 7F after it is dropped, as are control bytes and the
    // bytes of non-ASCII characters, wherever they stand. Spaces inside a value stay, so " a b "
    // gives "a b".
    const std::vector<Case> cases{
        {" 2\t", "2"}, {"a\x01" "b", "ab"}, {"۱۲x", "x"},  {"\xff" "7 ", "7"},
        {" a b ", "a b"}, {"", ""},           {"\t\r", ""}, {"a~\x7f", "a~"},
        {"\u00a0 5", "5"}, {"x\0y"s, "xy"},
    };
    for (const Case& c : cases) {
        // The field is a named string because the array below only views its bytes.
        const std::string field = "Key:" + c.input;
        const std::string_view fields[] = {field};
        EXPECT_EQ(parseKV(fields).get("Key"), c.expected) << c.input;
    }
}

TEST(ParseKV, SplitsAtTheFirstColonAndKeepsKeysAsWritten) {
    // A repeated key takes the later value, so Channel ends as 6. A field without a colon adds
    // nothing, and FileName is left out although it has a value. Keys are not trimmed, which makes
    // " Card" a key of its own.
    const std::vector<std::string_view> fields{"Card:2",     " Card:3",    "no colon",  "FileName:x.wav",
                                               "Channel:5", "Channel: 6 ", "URL:http://a:b", "Empty:",
                                               ":lonely"};
    const KVRecord kv = parseKV(fields);
    EXPECT_EQ(kv.get("Card"), "2");
    EXPECT_EQ(kv.get(" Card"), "3");
    EXPECT_EQ(kv.get("Channel"), "6");
    EXPECT_EQ(kv.get("URL"), "http://a:b");
    EXPECT_EQ(kv.get("FileName"), "");
    EXPECT_EQ(kv.get("Missing"), "");
    EXPECT_EQ(kv.get(""), "lonely");
    // get answers "" both for Empty and for a key that is absent; only the size tells them apart.
    EXPECT_EQ(kv.size(), 6u);  // Card, " Card", Channel, URL, Empty and the empty key
}

TEST(ParseTimestamp, ReadsRecorderTimesAsUtc) {
    struct Case {
        std::string text;
        std::optional<std::int64_t> seconds;
    };
    // The hour may have one digit, but minutes and seconds need two. Several spaces may part date
    // and time, a tab may not. A fraction after "." or "," needs at least one digit and is
    // dropped: 10:00:00.250 gives the same second as 10:00:00. Century years follow the Gregorian
    // rule, so 29 February exists in 2000 and not in 1900.
    const std::vector<Case> cases{
        {"2024/07/25 22:00:00", 1721944800},
        {" \t2024/07/25 22:00:00\r", 1721944800},
        {"\u00a02024/07/25 22:00:00\u3000", 1721944800},
        {"2024/07/25    22:00:00", 1721944800},
        {"2024/07/25 7:05:09", 1721891109},
        {"2024/07/25 07:05:09", 1721891109},
        {"2024/07/25 10:00:00.250", 1721901600},
        {"2024/07/25 10:00:00,5", 1721901600},
        {"2024/02/29 00:00:00", 1709164800},
        {"2000/02/29 00:00:00", 951782400},
        {"1969/12/31 23:59:59", -1},
        {"0000/01/01 00:00:00", -62167219200},
        {"9999/12/31 23:59:59", 253402300799},
        {"2024/02/30 10:00:00", {}},
        {"2023/02/29 10:00:00", {}},
        {"1900/02/29 10:00:00", {}},
        {"2024/04/31 10:00:00", {}},
        {"2024/13/01 10:00:00", {}},
        {"2024/00/01 10:00:00", {}},
        {"2024/01/00 10:00:00", {}},
        {"2024/07/25 24:00:00", {}},
        {"2024/07/25 23:60:00", {}},
        {"2024/07/25 23:59:60", {}},
        {"2024/07/25 123:00:00", {}},
        {"2024/07/25 22:00", {}},
        {"2024/07/25 22:0:00", {}},
        {"2024/07/25 22:00:00.", {}},
        {"2024/07/25 22:00:00.5x", {}},
        {"2024/07/25 22:00:00 x", {}},
        {"2024/07/25 22:00:00 .5", {}},
        {"2024/07/25\t22:00:00", {}},
        {"2024/07/2522:00:00", {}},
        {"2024/7/25 22:00:00", {}},
        {"24/07/25 22:00:00", {}},
        {"+024/07/25 22:00:00", {}},
        {"2024-07-25 22:00:00", {}},
        {"2024/07/25T22:00:00", {}},
        {"۲۰۲۴/07/25 22:00:00", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        const auto parsed = parseTimestamp(c.text);
        // A time before 1970 is a valid negative number, -1 among them, so failure is told by the
        // missing value and not by a special number.
        if (c.seconds) {
            EXPECT_EQ(parsed, *c.seconds) << c.text;
        } else {
            // This must stop the test on failure, since the next line reads an error that exists
            // only when parsing was refused.
            ASSERT_FALSE(parsed.has_value()) << c.text;
            EXPECT_FALSE(parsed.error().message.empty());
        }
    }
}

}  // namespace
}  // namespace quellin
