#pragma once
// Jalali (Solar Hijri) arithmetic after Borkowski (1996), with the table of
// break years: defined for the Gregorian years 560 to 3798. All quantities are
// signed 64-bit and every division truncates toward zero.
#include <array>
#include <cstdint>

namespace quellin {

struct CivilDate {
    std::int64_t year = 0;
    std::int64_t month = 0;
    std::int64_t day = 0;

    bool operator==(const CivilDate&) const = default;
};

struct JalaliYearData {
    std::int64_t leap = 0;   // 0 in a leap year, 1 in the year after one
    std::int64_t gy = 0;     // Gregorian year in which the Jalali year begins
    std::int64_t march = 0;  // day of March of 1 Farvardin

    bool operator==(const JalaliYearData&) const = default;
};

// Years at which the leap pattern of the 33-year cycle shifts. The first is
// the lowest year jalCalJy accepts, the last the first it refuses.
inline constexpr std::array<std::int64_t, 20> jalaliBreaks = {
    -61, 9, 38, 199, 426, 686, 756, 818, 1111, 1181,
    1210, 1635, 2060, 2097, 2192, 2262, 2324, 2394, 2456, 3178};

// Remainder with the sign of b (0 when b is 0, which callers never pass).
std::int64_t jsMod(std::int64_t a, std::int64_t b);

// Julian day number of a proleptic Gregorian date.
std::int64_t g2dJy(std::int64_t gy, std::int64_t gm, std::int64_t gd);
CivilDate d2gJy(std::int64_t jdn);

// All three values 0 when jy lies outside the break table's range.
JalaliYearData jalCalJy(std::int64_t jy);

// The Jalali date of a day number; {0, 0, 0} for a day whose Jalali year lies
// outside the table's range, where the arithmetic gives no real date.
CivilDate d2jJy(std::int64_t jdn);
CivilDate gregorianToJalali(std::int64_t gYear, std::int64_t gMonth, std::int64_t gDay);

}  // namespace quellin
