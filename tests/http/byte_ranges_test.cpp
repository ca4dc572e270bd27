/*
 * Follows a Range header through its two steps. parseRangeHeader turns the text into requested
 * ranges without knowing the file, or gives nothing on a syntax error. resolveRanges then sets
 * them against the file size and answers with one of three alternatives: the ranges to send,
 * NotSatisfiable, or WholeFile when the request is not worth splitting up.
 */
#include "http/byte_ranges.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace quellin::http {
namespace {

using Kind = RequestedRange::Kind;
// Numbers too large for 64 bits are cut down to this value, so an absurd position parses and is
// left for the file size to judge.
constexpr std::int64_t maxPosition = std::numeric_limits<std::int64_t>::max();

TEST(RangeHeader, ParsesSpecs) {
    struct Case {
        std::string_view header;
        std::vector<RequestedRange> requested;
    };
    // The meaning of the two numbers depends on the kind. FromTo uses both as positions, From
    // leaves the second at 0, and Suffix keeps its length in the second: bytes=-500 becomes 0 and
    // 500. The unit's case, blanks around the commas and empty list elements make no difference.
    const std::vector<Case> cases = {
        {"bytes=0-99", {{Kind::FromTo, 0, 99}}},
        {"bytes=100-", {{Kind::From, 100, 0}}},
        {"bytes=-500", {{Kind::Suffix, 0, 500}}},
        {"Bytes=5-5", {{Kind::FromTo, 5, 5}}},
        {"bytes=0-0, -1 ,5-", {{Kind::FromTo, 0, 0}, {Kind::Suffix, 0, 1}, {Kind::From, 5, 0}}},
        {"bytes=,0-1,,", {{Kind::FromTo, 0, 1}}},
        {"bytes=99999999999999999999-", {{Kind::From, maxPosition, 0}}},
        {"bytes=0-99999999999999999999", {{Kind::FromTo, 0, maxPosition}}},
    };
    for (const Case& c : cases) {
        auto requested = parseRangeHeader(c.header);
        ASSERT_TRUE(requested) << c.header;
        EXPECT_EQ(*requested, c.requested) << c.header;
    }
}

TEST(RangeHeader, IgnoresSyntaxErrorsAndOtherUnits) {
    // One bad element spoils the whole header, so bytes=0-1,x yields nothing rather than its first
    // range. A last position before the first, as in 5-4, counts as a syntax error too.
    for (std::string_view header : {"", "bytes", "bytes=", "bytes=,", "items=0-1", "bytes=a-b", "bytes=1",
                                    "bytes=5-4", "bytes=-", "bytes=--1", "bytes=0-1-2", "bytes=+1-2", "bytes=0x1-2",
                                    "bytes=0-1,x", "bytes 0-1"}) {
        EXPECT_FALSE(parseRangeHeader(header)) << header;
    }
}

TEST(RangeResolution, AgainstTheFileSize) {
    struct Case {
        std::vector<RequestedRange> requested;
        std::int64_t size;
        std::vector<ByteRange> expected;
    };
    // Requests name the last position, results give offset and length: 0-99 becomes offset 0,
    // length 100. An end past the file is cut at position 999, so 900-5000 leaves 100 bytes, and a
    // suffix longer than the file starts at 0.
    const std::vector<Case> cases = {
        {{{Kind::FromTo, 0, 99}}, 1000, {{0, 100}}},
        {{{Kind::FromTo, 900, 5000}}, 1000, {{900, 100}}},
        {{{Kind::From, 999, 0}}, 1000, {{999, 1}}},
        {{{Kind::Suffix, 0, 10}}, 1000, {{990, 10}}},
        {{{Kind::Suffix, 0, 5000}}, 1000, {{0, 1000}}},
        {{{Kind::From, 0, 0}}, 1000, {{0, 1000}}},
        // Unsatisfiable ranges are dropped when another one is satisfiable.
        {{{Kind::FromTo, 0, 9}, {Kind::From, 2000, 0}, {Kind::FromTo, 20, 29}}, 1000, {{0, 10}, {20, 10}}},
        {{{Kind::FromTo, 0, 0}, {Kind::Suffix, 0, 1}}, 1000, {{0, 1}, {999, 1}}},
    };
    for (const Case& c : cases) {
        auto resolution = resolveRanges(c.requested, c.size);
        auto* ranges = std::get_if<std::vector<ByteRange>>(&resolution);
        ASSERT_TRUE(ranges);
        EXPECT_EQ(*ranges, c.expected);
    }
}

TEST(RangeResolution, NotSatisfiable) {
    // With 1000 bytes the last position is 999, so a start at 1000 is already outside. A suffix of
    // length 0 asks for no bytes and cannot be satisfied either.
    const std::vector<std::vector<RequestedRange>> cases = {
        {{Kind::From, 1000, 0}},
        {{Kind::FromTo, 1000, 2000}},
        {{Kind::Suffix, 0, 0}},
        {{Kind::From, maxPosition, 0}, {Kind::Suffix, 0, 0}},
    };
    for (const auto& requested : cases) {
        EXPECT_TRUE(std::holds_alternative<ranges::NotSatisfiable>(resolveRanges(requested, 1000)));
    }
    // An empty file satisfies no range at all.
    EXPECT_TRUE(std::holds_alternative<ranges::NotSatisfiable>(resolveRanges({{Kind::Suffix, 0, 5}}, 0)));
    EXPECT_TRUE(std::holds_alternative<ranges::NotSatisfiable>(resolveRanges({{Kind::From, 0, 0}}, 0)));
}

TEST(RangeResolution, WholeFileForOverlapsAddingUpPastTheSizeOrTooManyRanges) {
    // Each range covers 600 bytes, together 1200 for a file of 1000. The next pair goes over by a
    // single byte, 1000 + 1.
    EXPECT_TRUE(std::holds_alternative<ranges::WholeFile>(
        resolveRanges({{Kind::FromTo, 0, 599}, {Kind::FromTo, 400, 999}}, 1000)));
    EXPECT_TRUE(std::holds_alternative<ranges::WholeFile>(
        resolveRanges({{Kind::From, 0, 0}, {Kind::Suffix, 0, 1}}, 1000)));
    std::vector<RequestedRange> many;
    // The loop includes the limit itself and so makes one range too many. The ranges are single
    // bytes that do not overlap, which leaves their number as the reason for the whole file;
    // without the last one, exactly at the limit, they are served as asked.
    for (std::int64_t i = 0; i <= static_cast<std::int64_t>(maxRequestedRanges); ++i) many.push_back({Kind::FromTo, i, i});
    EXPECT_TRUE(std::holds_alternative<ranges::WholeFile>(resolveRanges(many, 1000)));
    many.pop_back();
    EXPECT_TRUE(std::holds_alternative<std::vector<ByteRange>>(resolveRanges(many, 1000)));
}

}  // namespace
}  // namespace quellin::http
