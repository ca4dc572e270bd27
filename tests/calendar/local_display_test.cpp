/*
 * Checks that seconds since 1970 become Jalali dates in Persian digits and clock times in ASCII
 * digits. The functions under test take no zone, so each test first sets the process-wide TZ
 * through a TimeZoneGuard. The guard has to outlive the expectations, because its destructor puts
 * the old zone back.
 */
#include "calendar/local_display.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "time_zone_guard.hpp"

namespace quellin {
namespace {

using testing::TimeZoneGuard;

constexpr std::int64_t nowruz1403Eve = 1710880200;  // 2024-03-19 20:30:00 UTC

TEST(LocalDisplay, InUtc) {
    TimeZoneGuard zone("UTC");
    EXPECT_EQ(toShamsiDate(0), "۱۳۴۸/۱۰/۱۱");
    EXPECT_EQ(formatTime(0), "00:00:00");
    EXPECT_EQ(toShamsiDate(nowruz1403Eve), "۱۴۰۲/۱۲/۲۹");
    EXPECT_EQ(formatTime(nowruz1403Eve), "20:30:00");
    // 7 * 3600 + 5 * 60 + 9 = 25509, so each of the three fields needs its leading zero.
    EXPECT_EQ(formatTime(25509), "07:05:09");
}

TEST(LocalDisplay, ThreeAndAHalfHoursAheadOfUtc) {
    // POSIX zone strings count hours west of UTC, so the -03:30 in the first one means ahead of
    // it. The second is looked up in the zone database.
    for (const char* zone : {testing::tehranStandardTime, "Asia/Tehran"}) {
        TimeZoneGuard guard(zone);
        EXPECT_EQ(toShamsiDate(0), "۱۳۴۸/۱۰/۱۱") << zone;
        EXPECT_EQ(formatTime(0), "03:30:00") << zone;
        EXPECT_EQ(toShamsiDate(nowruz1403Eve), "۱۴۰۳/۰۱/۰۱") << zone;
        EXPECT_EQ(formatTime(nowruz1403Eve), "00:00:00") << zone;
        EXPECT_EQ(toShamsiDate(1721944800), "۱۴۰۳/۰۵/۰۵") << zone;  // 2024-07-25 22:00 UTC
        EXPECT_EQ(formatTime(1721944800), "01:30:00") << zone;
    }
}

TEST(LocalDisplay, UsesTheOffsetInForceAtTheInstant) {
    TimeZoneGuard zone("Asia/Tehran");
    EXPECT_EQ(formatTime(1277942400), "04:30:00");  // 2010-07-01 00:00 UTC, daylight saving then
    EXPECT_EQ(formatTime(1262304000), "03:30:00");  // 2010-01-01 00:00 UTC
}

TEST(LocalDisplay, NegativeJalaliYearsKeepTheirSignInFourPlaces) {
    TimeZoneGuard zone("UTC");
    EXPECT_EQ(toShamsiDate(-44488483200), "-۰۶۱/۰۱/۰۱");  // 0560-03-20
}

TEST(LocalDisplay, InstantsOutsideTheCalendarGiveEmptyText) {
    TimeZoneGuard zone("UTC");
    EXPECT_EQ(toShamsiDate(-44495308801), "");  // 0559-12-31 23:59:59
    EXPECT_EQ(toShamsiDate(57717705600), "");   // 3799-01-01
    EXPECT_NE(toShamsiDate(57717705599), "");   // 3798-12-31 23:59:59
    // The extremes of the type lie billions of years outside the calendar and must give empty
    // text, not a wrapped date.
    EXPECT_EQ(toShamsiDate(std::numeric_limits<std::int64_t>::max()), "");
    EXPECT_EQ(formatTime(std::numeric_limits<std::int64_t>::max()), "");
    EXPECT_EQ(toShamsiDate(std::numeric_limits<std::int64_t>::min()), "");
}

}  // namespace
}  // namespace quellin
