/*
 * Pins what parseNumber accepts, which error it gives for the rest and how its optional tolerances
 * change that. A table drives the strict signed form, and separate tests cover unsigned and narrow
 * types, explicit bounds and the NumberForm switches. Throughout, malformed text is kept apart
 * from well-formed numbers that do not fit.
 */
#include "text/number.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <system_error>

namespace quellin {
namespace {

constexpr auto invalid = std::errc::invalid_argument;
constexpr auto outOfRange = std::errc::result_out_of_range;

// One row of the strict table: either a value to expect or, with no value, the error code.
struct Case {
    std::string_view text;
    std::optional<std::int64_t> value;  // nothing: refused with `why`
    std::errc why = {};
};

TEST(ParseNumber, StrictFormOfSignedNumbers) {
    const Case cases[] = {
        {"0", 0},
        {"007", 7},
        {"-12", -12},
        {"-0", 0},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt, outOfRange},
        {"-9223372036854775809", std::nullopt, outOfRange},
        {"99999999999999999999999", std::nullopt, outOfRange},
        {"", std::nullopt, invalid},
        {"-", std::nullopt, invalid},
        {"+5", std::nullopt, invalid},
        {" 5", std::nullopt, invalid},
        {"5 ", std::nullopt, invalid},
        {"5x", std::nullopt, invalid},
        {"0x10", std::nullopt, invalid},
        {"--5", std::nullopt, invalid},
        {"1.5", std::nullopt, invalid},
        {"\xD9\xA5", std::nullopt, invalid},  // an Arabic-Indic five is not a digit here
    };
    for (const Case& c : cases) {
        const auto parsed = parseNumber<std::int64_t>(c.text);
        // Asks whether a value is expected, not whether it is non-zero, so the rows expecting 0
        // take this branch too.
        if (c.value) {
            ASSERT_TRUE(parsed) << c.text << ": " << parsed.error().message;
            EXPECT_EQ(*parsed, *c.value) << c.text;
        } else {
            ASSERT_FALSE(parsed) << c.text;
            EXPECT_EQ(parsed.error().code, c.why) << c.text;
            // The message must contain the refused text. For the empty text this holds trivially.
            EXPECT_NE(parsed.error().message.find(std::string(c.text)), std::string::npos) << parsed.error().message;
        }
    }
}

TEST(ParseNumber, UnsignedTypesTakeNoMinusAndTheirOwnRange) {
    EXPECT_EQ(parseNumber<std::uint64_t>("18446744073709551615").value(), UINT64_MAX);
    EXPECT_EQ(parseNumber<std::uint64_t>("18446744073709551616").error().code, outOfRange);
    EXPECT_EQ(parseNumber<std::uint64_t>("-1").error().code, invalid);
    // The sign itself is refused: "-0" would fit an unsigned type, yet it counts as malformed, as
    // "-1" does, rather than out of range.
    EXPECT_EQ(parseNumber<std::uint64_t>("-0").error().code, invalid);
    EXPECT_EQ(parseNumber<std::uint8_t>("255").value(), 255);
    EXPECT_EQ(parseNumber<std::uint8_t>("256").error().code, outOfRange);
    // One below the smallest 16-bit value, -32768.
    EXPECT_EQ(parseNumber<std::int16_t>("-32769").error().code, outOfRange);
}

TEST(ParseNumber, BoundsAreInclusiveAndNamedInTheMessage) {
    EXPECT_EQ(parseNumber<int>("1", 1, 65535).value(), 1);
    EXPECT_EQ(parseNumber<int>("65535", 1, 65535).value(), 65535);
    const auto low = parseNumber<int>("0", 1, 65535);
    ASSERT_FALSE(low);
    EXPECT_EQ(low.error().code, outOfRange);
    EXPECT_EQ(low.error().message, "\"0\" is not from 1 to 65535");
    EXPECT_EQ(parseNumber<int>("65536", 1, 65535).error().code, outOfRange);
    EXPECT_EQ(parseNumber<int>("-3", -5, 5).value(), -3);
}

TEST(ParseNumber, TolerancesOnlyWhereAsked) {
    const NumberForm plus{.plusSign = true};
    EXPECT_EQ(parseNumber<int>("+80", 1, 65535, plus).value(), 80);
    // The tolerance admits one sign, so a minus after the plus is malformed even though -80 lies
    // within the bounds.
    EXPECT_EQ(parseNumber<int>("+-80", -100, 100, plus).error().code, invalid);
    EXPECT_EQ(parseNumber<int>("+", 0, 100, plus).error().code, invalid);
    EXPECT_EQ(parseNumber<int>("-80", -100, 100, plus).value(), -80);

    const NumberForm spaces{.surroundingSpace = true};
    EXPECT_EQ(parseNumber<int>(" \t12 ", 0, 100, spaces).value(), 12);
    // Space is allowed around the number, not inside it, and space alone is no number.
    EXPECT_EQ(parseNumber<int>("1 2", 0, 100, spaces).error().code, invalid);
    EXPECT_EQ(parseNumber<int>("  ", 0, 100, spaces).error().code, invalid);

    const NumberForm clamp{.clampAbove = true};
    // Digits too many for the type itself clamp as well, not just values that fit the type but
    // pass the bound.
    EXPECT_EQ(parseNumber<std::int64_t>("99999999999999999999999", 0, INT64_MAX, clamp).value(), INT64_MAX);
    EXPECT_EQ(parseNumber<int>("500", 0, 100, clamp).value(), 100);
    // Clamping works upwards only: a value under the lower bound is still refused, and trailing
    // text still makes the number malformed.
    EXPECT_EQ(parseNumber<int>("-5", 0, 100, clamp).error().code, outOfRange);
    EXPECT_EQ(parseNumber<int>("5x", 0, 100, clamp).error().code, invalid);
}

}  // namespace
}  // namespace quellin
