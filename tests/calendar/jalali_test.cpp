/*
 * Checks the conversion between Gregorian dates, day numbers and Jalali dates, first on single
 * known values and then by walking long runs of days. The walks compare each date with the one
 * before it, so a slip at a month or year end stops at the first wrong day. The Jalali table
 * covers a limited span of years, and the tests pin both of its edges and the empty results beyond
 * them.
 */
#include "calendar/jalali.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace quellin {
namespace {

// C++ gives the remainder the sign of the dividend, so -7 % 6 is -1 where 5 is wanted, and 7 % -2
// is 1 where -1 is wanted.
TEST(JsMod, TakesTheSignOfTheDivisor) {
    struct Case {
        std::int64_t a, b, expected;
    };
    const std::vector<Case> cases{{-1, 4, 3}, {-7, 6, 5}, {7, 2, 1}, {7, -2, -1}, {-8, 4, 0}, {0, 33, 0}, {34, 33, 1}};
    for (const Case& c : cases) EXPECT_EQ(jsMod(c.a, c.b), c.expected) << c.a << " mod " << c.b;
    EXPECT_EQ(jsMod(5, 0), 0);  // never a crash
}

TEST(GregorianToJalali, KnownDates) {
    struct Case {
        CivilDate gregorian, jalali;
    };
    // 1403 is a leap year and ends on 12/30, while 1402 ends on 12/29. The last three dates lie at
    // the edges of the table.
    const std::vector<Case> cases{
        {{1970, 1, 1}, {1348, 10, 11}}, {{1979, 2, 11}, {1357, 11, 22}}, {{2000, 1, 1}, {1378, 10, 11}},
        {{2024, 3, 19}, {1402, 12, 29}}, {{2024, 3, 20}, {1403, 1, 1}}, {{2024, 7, 26}, {1403, 5, 5}},
        {{2025, 3, 20}, {1403, 12, 30}}, {{2025, 3, 21}, {1404, 1, 1}}, {{560, 3, 20}, {-61, 1, 1}},
        {{560, 1, 1}, {-62, 10, 11}},   {{3798, 12, 31}, {3177, 10, 11}},
    };
    for (const Case& c : cases) {
        const auto& g = c.gregorian;
        EXPECT_EQ(gregorianToJalali(g.year, g.month, g.day), c.jalali) << g.year << "-" << g.month << "-" << g.day;
    }
}

TEST(JalCalJy, YearDataAndRangeLimits) {
    struct Case {
        std::int64_t jy;
        JalaliYearData expected;
    };
    // The fields are the years since the last leap year (0 for a leap year itself), the Gregorian
    // year and the day in March on which the year begins: 1403 begins on 20 March 2024. Outside
    // the table all three are 0, so a leap of 0 does not by itself prove a leap year.
    const std::vector<Case> cases{
        {1402, {3, 2023, 21}}, {1403, {0, 2024, 20}}, {1404, {1, 2025, 21}}, {-61, {0, 560, 20}},
        {3177, {3, 3798, 20}}, {-62, {0, 0, 0}},      {3178, {0, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(jalCalJy(c.jy), c.expected) << c.jy;
}

TEST(DayNumbers, RoundTripAndStayConsecutiveOverYearsOneTo9999) {
    EXPECT_EQ(g2dJy(2024, 3, 1) - g2dJy(2024, 2, 29), 1);
    EXPECT_EQ(g2dJy(2024, 1, 1) - g2dJy(2023, 12, 31), 1);
    EXPECT_EQ(g2dJy(2000, 1, 1), 2451545);  // the astronomers' J2000 day
    const std::int64_t first = g2dJy(1, 1, 1);
    const std::int64_t last = g2dJy(9999, 12, 31);
    // Starts one day early, so that the first step, from 31 December to 1 January, passes as a new
    // year.
    CivilDate previous = d2gJy(first - 1);
    for (std::int64_t jdn = first; jdn <= last; ++jdn) {
        const CivilDate date = d2gJy(jdn);
        ASSERT_EQ(g2dJy(date.year, date.month, date.day), jdn);
        const bool nextDay = date.year == previous.year && date.month == previous.month && date.day == previous.day + 1;
        const bool nextMonth = date.year == previous.year && date.month == previous.month + 1 && date.day == 1;
        const bool nextYear = date.year == previous.year + 1 && date.month == 1 && date.day == 1;
        ASSERT_TRUE(nextDay || nextMonth || nextYear) << jdn;
        previous = date;
    }
}

// Supplies the month ends for the walk below. The last month has 30 days in a leap year. For -62
// the next year is asked: -61 has leap 0, not 1, so -62 has 29 days.
std::int64_t jalaliMonthLength(std::int64_t year, std::int64_t month) {
    if (month <= 6) return 31;
    if (month <= 11) return 30;
    // -62 lies below the table; its successor's data says whether it was leap.
    if (year < jalaliBreaks.front()) return jalCalJy(year + 1).leap == 1 ? 30 : 29;
    return jalCalJy(year).leap == 0 ? 30 : 29;
}

TEST(GregorianToJalali, ConsecutiveDaysGiveConsecutiveDatesOverTheWholeRange) {
    CivilDate previous = gregorianToJalali(560, 1, 1);
    // From the first to the last Gregorian day with a Jalali date, which runs from -62/10/11 to
    // 3177/10/11.
    for (std::int64_t jdn = g2dJy(560, 1, 2); jdn <= g2dJy(3798, 12, 31); ++jdn) {
        const CivilDate date = d2jJy(jdn);
        if (previous.day < jalaliMonthLength(previous.year, previous.month)) {
            ASSERT_EQ(date, (CivilDate{previous.year, previous.month, previous.day + 1})) << jdn;
        } else if (previous.month < 12) {
            ASSERT_EQ(date, (CivilDate{previous.year, previous.month + 1, 1})) << jdn;
        } else {
            ASSERT_EQ(date, (CivilDate{previous.year + 1, 1, 1})) << jdn;
        }
        previous = date;
    }
}

TEST(GregorianToJalali, DatesOutsideTheTableGiveNoDate) {
    // The days just outside that span give an empty date, as do dates far from it.
    EXPECT_EQ(gregorianToJalali(559, 12, 31), CivilDate{});
    EXPECT_EQ(gregorianToJalali(3799, 1, 1), CivilDate{});
    EXPECT_EQ(gregorianToJalali(1, 1, 1), CivilDate{});
    EXPECT_EQ(gregorianToJalali(9999, 12, 31), CivilDate{});
}

}  // namespace
}  // namespace quellin
