/*
 * Checks findHeaderTags, which scans a whole text, and HeaderTagScanner, which takes the same text
 * in pieces through feed and must get finish before its tags are read. Tables of small texts fix
 * what each tag captures, where a value ends and how much of it is kept. Random texts are then run
 * through RE2 with five expressions as an independent measure, and through the scanner in random
 * pieces, and all three must agree. Captures are compared by offset and length as well as by
 * bytes.
 */
#include "catalogue/header_tags.hpp"

#include <gtest/gtest.h>
#include <re2/re2.h>

#include <array>
#include <random>
#include <vector>

#include "text/utf8.hpp"

namespace quellin {
namespace {

using namespace std::string_literals;

// A capture's kept bytes, for comparing with the expected text.
std::optional<std::string> bytesOf(const std::optional<TagCapture>& capture) {
    // Offset and length are dropped here, so a tag can be compared directly with a string or with
    // nothing.
    if (!capture) return std::nullopt;
    return capture->bytes;
}

TEST(HeaderTags, FindsEachTagsFirstMatch) {
    // The second Date must be ignored, as the first match of a tag counts. The s suffix applies to
    // the joined literal and keeps the zero bytes after RIFF.
    const std::string text =
        "RIFF\0\0-Date : 1403\\05\\01\n-Time:12:30:05\r\n-Duration :  93 s\n"
        "-Type : Incoming_Call\n-CID : 0912\n-Num : #2000  \n-Date : 1999/01/01\n"s;
    const HeaderTags tags = findHeaderTags(text);
    EXPECT_EQ(bytesOf(tags.date), "1403\\05\\01");
    EXPECT_EQ(bytesOf(tags.time), "12:30:05");
    EXPECT_EQ(bytesOf(tags.duration), "93");
    EXPECT_EQ(bytesOf(tags.type), "Incoming_Call");
    EXPECT_EQ(bytesOf(tags.cid), "0912");
    EXPECT_EQ(bytesOf(tags.num), "#2000");
}

TEST(HeaderTags, MatchesLikeTheExpressions) {
    struct Case {
        std::string text;
        std::optional<std::string> date, duration, type, cid;
    };
    // A failed place does not end the search. "-Duration : 12 x" lacks its s, so the later 7 is
    // found, and "-CID:: 5" fails at the second colon, so 555 is. Digits too many for a number are
    // still captured as text. Literals are split after some hex escapes because a following hex
    // digit would be read as part of the escape.
    const std::vector<Case> cases{
        {"-Date : 1403-05-01", "1403", {}, {}, {}},
        {"-Date : 1403\0\0\x01 x"s, "1403\0\0\x01"s, {}, {}, {}},
        {"-Date :\v1403", "\v1403", {}, {}, {}},             // \v is not white space here
        {"-Date : \xff\xfe\x80" "ab-c", "\xff\xfe\x80" "ab", {}, {}, {}},
        {"-Date : ۱۴۰۳/۰۵ x", "۱۴۰۳/۰۵", {}, {}, {}},
        {"-Date : -Date : 7", "7", {}, {}, {}},               // the first place fails, a later one matches
        {"-Date\t\n:\r\f 9", "9", {}, {}, {}},
        {"-Date :", {}, {}, {}, {}},
        {"-date : 1", {}, {}, {}, {}},
        {"-Duration : 12s", {}, "12", {}, {}},
        {"-Duration : 12 x -Duration : 7\n\ts", {}, "7", {}, {}},
        {"-Duration : 99999999999999999999999 s", {}, "99999999999999999999999", {}, {}},
        {"-Type : Incoming_Call2", {}, {}, "Incoming_Call", {}},
        {"-Type : 2x -Type :x", {}, {}, "x", {}},
        {"-CID:: 5 -CID : 555 -CID : 6", {}, {}, {}, "555"},
        {"--CID : 1", {}, {}, {}, "1"},
    };
    for (const Case& c : cases) {
        const HeaderTags tags = findHeaderTags(c.text);
        EXPECT_EQ(bytesOf(tags.date), c.date) << c.text;
        EXPECT_EQ(bytesOf(tags.duration), c.duration) << c.text;
        EXPECT_EQ(bytesOf(tags.type), c.type) << c.text;
        EXPECT_EQ(bytesOf(tags.cid), c.cid) << c.text;
    }
}

TEST(HeaderTags, NumTakesPrintableAsciiAfterTheFirstLiteral) {
    struct Case {
        std::string text;
        std::optional<std::string> num;
    };
    // The head is exactly "-Num : ", one space on each side of the colon. The value runs to the
    // first byte outside printable ASCII, here 0x01, 0x7f or the first byte of ۱. A blank value is
    // found but empty, which differs from no value.
    const std::vector<Case> cases{
        {"-Num : 0912 555\x01rest", "0912 555"},
        {"-Num :    \n-Num : 7", ""},  // only the first occurrence counts
        {"-Num: 0912", {}},
        {"-Num :0912", {}},
        {"-Num : 12\x7f" "3", "12"},
        {"-Num : ab۱", "ab"},
        {"x-Num : 5", "5"},
    };
    for (const Case& c : cases) EXPECT_EQ(bytesOf(findHeaderTags(c.text).num), c.num) << c.text;
}

TEST(HeaderTags, LongValuesAreKeptOnlyUpToTheCutButMatchWhole) {
    const std::string longDate = "-Date : " + std::string(5000, 'x') + "\n";
    const HeaderTags date = findHeaderTags(longDate);
    ASSERT_TRUE(date.date);
    // The length is that of the whole match, while bytes holds only the kept beginning, so the two
    // may differ.
    EXPECT_EQ(date.date->length, 5000u);
    EXPECT_EQ(date.date->bytes, std::string(keptTagBytes, 'x'));

    // Leading zeros do not count toward the 64-bit limit, however many.
    EXPECT_EQ(findHeaderTags("-Duration : " + std::string(100000, '0') + "7 \n s").durationSeconds, 7);
    // Beyond the signed 64-bit range the result is 0, the same as for no duration, while the next
    // value, the largest that fits, is returned.
    EXPECT_EQ(findHeaderTags("-Duration : 99999999999999999999 s").durationSeconds, 0);
    EXPECT_EQ(findHeaderTags("-Duration : 9223372036854775807 s").durationSeconds, 9223372036854775807);

    // Num keeps its first bytes after the leading spaces; trailing spaces go
    // only when nothing printable follows them.
    const HeaderTags spaces = findHeaderTags("-Num : " + std::string(3000, ' ') + "12" + std::string(3000, ' ') + "\n");
    ASSERT_TRUE(spaces.num);
    EXPECT_EQ(spaces.num->bytes, "12");
    // The offset points at the value itself: 7 bytes of "-Num : " and 3000 spaces.
    EXPECT_EQ(spaces.num->offset, 3007u);
    const HeaderTags longNum = findHeaderTags("-Num : 1" + std::string(3000, ' ') + "2\x01");
    ASSERT_TRUE(longNum.num);
    // 1, 3000 spaces and 2 make 3002 bytes. Since the 2 follows them, the spaces belong to the
    // value and stay in the kept bytes, even though the 2 lies past the cut.
    EXPECT_EQ(longNum.num->length, 3002u);
    EXPECT_EQ(longNum.num->bytes, std::string("1").append(keptTagBytes - 1, ' '));
}

TEST(HeaderTags, TagsAcrossPieceBordersAreFoundAsInOneText) {
    // The text ends within the Num value, with no byte to close it, so the scanner learns only
    // from finish that the value is over and its last space can go.
    const std::string text =
        "xx-Date : 1403/05/01\n-Time\t:\t12:30\n-Duration : 93 s\n-Type : Incoming_Call-CID : 0912\n-Num : #20 ";
    const HeaderTags whole = findHeaderTags(text);
    // Without this, two scans that both missed a tag would count as agreeing.
    ASSERT_TRUE(whole.complete());
    // The first border falls on each position, the ends included, and the second moves on in steps
    // of 7 from there. Where both are equal the middle piece is empty, which must change nothing.
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        for (std::size_t second = cut; second <= text.size(); second += 7) {
            HeaderTagScanner scanner;
            scanner.feed(std::string_view(text).substr(0, cut));
            scanner.feed(std::string_view(text).substr(cut, second - cut));
            scanner.feed(std::string_view(text).substr(second));
            scanner.finish();
            ASSERT_EQ(scanner.tags().date, whole.date) << cut << " " << second;
            ASSERT_EQ(scanner.tags().time, whole.time) << cut << " " << second;
            ASSERT_EQ(scanner.tags().duration, whole.duration) << cut << " " << second;
            ASSERT_EQ(scanner.tags().type, whole.type) << cut << " " << second;
            ASSERT_EQ(scanner.tags().cid, whole.cid) << cut << " " << second;
            ASSERT_EQ(scanner.tags().num, whole.num) << cut << " " << second;
        }
    }
}

// The expressions as the recorder's format defines them, checked against RE2.
// C++ RE2 matches no character class on bytes that are not UTF-8, while the
// format reads each such byte as U+FFFD; replacing each of them with 0x01
// keeps every offset and behaves like U+FFFD in these five expressions
// (both fall only into [^\s-]), as the test below confirms.
std::string withInvalidBytesReplaced(std::string text) {
    // The step is the decoded length, so the loop header has no increment. A U+FFFD that is really
    // in the text takes three bytes, and the length of 1 tells an invalid byte from it. Each
    // replacement is one byte for one byte.
    for (std::size_t at = 0; at < text.size();) {
        const DecodedChar decoded = decodeUtf8(text, at);
        if (decoded.codePoint == replacementCharacter && decoded.length == 1) text[at] = '\x01';
        at += decoded.length;
    }
    return text;
}

// Pairs an expression, whose first group is the value, with the member of HeaderTags that must
// hold the same capture.
struct Oracle {
    const char* pattern;
    std::optional<TagCapture> HeaderTags::*field;
};

// Num has no expression here and is covered by its own table and the comparison in pieces. Date
// must stay first, because a test below takes it by index 0.
const std::array<Oracle, 5> oracles{{
    {R"(-Date\s*:\s*([^\s-]+))", &HeaderTags::date},
    {R"(-Time\s*:\s*([^\s-]+))", &HeaderTags::time},
    {R"(-Duration\s*:\s*(\d+)\s*s)", &HeaderTags::duration},
    {R"(-Type\s*:\s*([A-Za-z_]+))", &HeaderTags::type},
    {R"(-CID\s*:\s*(\d+))", &HeaderTags::cid},
}};

// The capture's offset and length, or nothing.
std::optional<std::pair<std::size_t, std::size_t>> re2Span(const RE2& expression, const std::string& text) {
    // The piece points into text, so subtracting the two addresses gives the offset. Only numbers
    // are returned, nothing that refers to text.
    re2::StringPiece capture;
    if (!RE2::PartialMatch(text, expression, &capture)) return std::nullopt;
    return std::pair{static_cast<std::size_t>(capture.data() - text.data()), capture.size()};
}

std::optional<std::pair<std::size_t, std::size_t>> ourSpan(const std::optional<TagCapture>& value,
                                                           const std::string& text) {
    if (!value) return std::nullopt;
    // Holds only for values short enough to be kept whole. The generated texts have at most 24
    // fragments of at most 13 bytes, 312 in all.
    EXPECT_EQ(value->bytes, text.substr(value->offset, value->length));
    return std::pair{static_cast<std::size_t>(value->offset), static_cast<std::size_t>(value->length)};
}

TEST(HeaderTags, ReplacingInvalidBytesMakesRe2ReadThemAsTheFormatDoes) {
    const RE2 date(oracles[0].pattern);
    const std::string text = "-Date : 14\xff" "03\xe2\x82 x";
    EXPECT_EQ(re2Span(date, text), (std::pair<std::size_t, std::size_t>{8, 2}));  // plain RE2 stops early
    EXPECT_EQ(re2Span(date, withInvalidBytesReplaced(text)), (std::pair<std::size_t, std::size_t>{8, 7}));
    // The value starts after the 8 bytes of "-Date : ". Its 7 bytes are 14, one invalid byte, 03
    // and two more invalid ones, and plain RE2 gets only the first 2.
    EXPECT_EQ(ourSpan(findHeaderTags(text).date, text), (std::pair<std::size_t, std::size_t>{8, 7}));
}

TEST(HeaderTags, AgreesWithRe2OnGeneratedTexts) {
    // RE2 objects cannot be copied, hence the pointers. Each expression is compiled once for all
    // rounds.
    std::vector<std::unique_ptr<RE2>> expressions;
    for (const Oracle& oracle : oracles) {
        expressions.push_back(std::make_unique<RE2>(oracle.pattern));
        ASSERT_TRUE(expressions.back()->ok()) << oracle.pattern;
    }
    // Signs that hold a tag together are listed twice to be drawn more often. Several fragments
    // are not valid UTF-8, or become so only beside another.
    const std::vector<std::string> fragments{
        "-Date", "-Time", "-Duration", "-Type", "-CID", "-Num : ", "-", "-", ":", ":", " ", " ", "\t", "\n",
        "\v", "\f", "\r", "s", "s", "1", "42", "0912", "x", "abc", "_", "Date", "Call", "\0"s, "\x01",
        "\x7f", "۱۴", "🔵", "\xff", "\xe2\x82", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\x80", "#", "/",
        // whole tag heads, so that every expression matches often
        "-Date : ", "-Time :", "-Duration :", "-Duration : 5", "-Type : ", "-Type:", "-CID : ", "-CID:", " s",
    };
    // The fixed seed makes a failing round repeatable.
    std::mt19937 generator(20240725);
    std::uniform_int_distribution<std::size_t> pick(0, fragments.size() - 1);
    std::uniform_int_distribution<int> length(0, 24);
    std::uniform_int_distribution<std::size_t> pieceSize(0, 6);
    std::array<int, oracles.size()> matches{};  // guards against texts that never match
    for (int round = 0; round < 40000; ++round) {
        std::string text;
        for (int i = length(generator); i > 0; --i) text += fragments[pick(generator)];
        const HeaderTags tags = findHeaderTags(text);
        const std::string oracleText = withInvalidBytesReplaced(text);
        // Spans from the replaced text can be compared with spans from the original because both
        // have the same offsets.
        for (std::size_t e = 0; e < oracles.size(); ++e) {
            const auto expected = re2Span(*expressions[e], oracleText);
            ASSERT_EQ(ourSpan(tags.*oracles[e].field, text), expected)
                << oracles[e].pattern << " on " << ::testing::PrintToString(text);
            if (expected) ++matches[e];
        }
        // Read in pieces, as a file read in chunks is, the text gives the same.
        HeaderTagScanner scanner;
        // A size of 0 is drawn too, so empty pieces are fed in between. The position then stays
        // put and the next draw goes on from there.
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t size = std::min(pieceSize(generator), text.size() - at);
            scanner.feed(std::string_view(text).substr(at, size));
            at += size;
        }
        scanner.finish();
        const HeaderTags pieces = scanner.tags();
        ASSERT_EQ(pieces.date, tags.date) << ::testing::PrintToString(text);
        ASSERT_EQ(pieces.time, tags.time) << ::testing::PrintToString(text);
        ASSERT_EQ(pieces.duration, tags.duration) << ::testing::PrintToString(text);
        // RE2 gives only the digits, so the number itself is checked here, between the two ways of
        // reading.
        ASSERT_EQ(pieces.durationSeconds, tags.durationSeconds) << ::testing::PrintToString(text);
        ASSERT_EQ(pieces.type, tags.type) << ::testing::PrintToString(text);
        ASSERT_EQ(pieces.cid, tags.cid) << ::testing::PrintToString(text);
        ASSERT_EQ(pieces.num, tags.num) << ::testing::PrintToString(text);
    }
    // Both sides finding nothing also counts as agreement, so each expression must have matched in
    // more than 200 of the 40000 rounds.
    for (std::size_t e = 0; e < oracles.size(); ++e) EXPECT_GT(matches[e], 200) << oracles[e].pattern;
}

}  // namespace
}  // namespace quellin
