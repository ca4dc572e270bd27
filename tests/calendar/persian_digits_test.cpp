/*
 * Runs toFarsiNumbers over a table of inputs: ASCII digits become Persian ones, other valid text
 * stays, and each byte that is not part of valid UTF-8 becomes its own U+FFFD.
 */
#include "calendar/persian_digits.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace quellin {
namespace {

TEST(ToFarsiNumbers, ReplacesAsciiDigitsAndRepairsInvalidBytes) {
    struct Case {
        std::string input, expected;
    };
    // Some literals are split, as in "\x80" "9", because a hex escape would otherwise swallow the
    // digit after it. The strings holding a NUL give their length, or they would end there.
    const std::vector<Case> cases{
        {"", ""},
        {"abc123", "abc۱۲۳"},
        {"Card 2", "Card ۲"},
        {"0123456789", "۰۱۲۳۴۵۶۷۸۹"},
        {"۱۲", "۱۲"},
        {"٠١", "٠١"},  // Arabic-Indic digits pass unchanged
        {"1\xff" "2", "۱\uFFFD۲"},
        {"\xe2\x82" "7", "\uFFFD\uFFFD۷"},
        {"\xf0\x9f\x94" "1", "\uFFFD\uFFFD\uFFFD۱"},  // cut-short emoji: one per byte
        {"\xc0\xb1", "\uFFFD\uFFFD"},                   // over-long "1"
        {"\xed\xa0\x80", "\uFFFD\uFFFD\uFFFD"},         // encoded surrogate
        {"\xf4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"\x80" "9", "\uFFFD۹"},
        {std::string("1\0" "2", 3), std::string("۱\0۲", 5)},
        {"🔵 1", "🔵 ۱"},
    };
    for (const Case& c : cases) EXPECT_EQ(toFarsiNumbers(c.input), c.expected) << c.input;
}

}  // namespace
}  // namespace quellin
