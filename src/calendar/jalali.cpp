/*
 * Converts Gregorian dates to Jalali ones by way of a running day number. g2dJy turns a date into
 * that number and d2gJy turns it back; d2jJy finds the Jalali year's first day through jalCalJy
 * and counts from there. The arithmetic is all in integers, and its truncating divisions are part
 * of the formulas.
 */
#include "calendar/jalali.hpp"

namespace quellin {

// The remainder takes the sign of the divisor, unlike C++'s %: jsMod(-1, 12) is 11. A divisor of 0
// gives 0.
std::int64_t jsMod(std::int64_t a, std::int64_t b) {
    if (b == 0) return 0;
    std::int64_t r = a - b * (a / b);
    if ((r < 0 && b > 0) || (r > 0 && b < 0)) r += b;
    return r;
}

std::int64_t g2dJy(std::int64_t gy, std::int64_t gm, std::int64_t gd) {
    const std::int64_t a = (gm - 8) / 6;
    const std::int64_t y = gy + a + 100100;
    // Months are counted from March (3 + 9 gives 0), which puts the leap day at the end of the
    // counted year.
    return (y * 1461) / 4 + (153 * jsMod(gm + 9, 12) + 2) / 5 + gd - ((y / 100) * 3) / 4 -
           34839656;
}

CivilDate d2gJy(std::int64_t jdn) {
    const std::int64_t j = 4 * jdn + 139357723 + 4 * ((3 * ((4 * jdn + 183187720) / 146097)) / 4);
    const std::int64_t i = 5 * (jsMod(j, 1461) / 4) + 308;
    CivilDate date;
    date.day = jsMod(i, 153) / 5 + 1;
    date.month = jsMod(i / 153, 12) + 1;
    date.year = j / 1461 - 100100 + (8 - date.month) / 6;
    return date;
}

JalaliYearData jalCalJy(std::int64_t jy) {
    if (jy < jalaliBreaks.front() || jy >= jalaliBreaks.back()) return {};
    std::int64_t leapJ = -14;
    std::int64_t jp = jalaliBreaks.front();
    std::int64_t jump = 0;
    for (std::size_t index = 1; index < jalaliBreaks.size(); ++index) {
        const std::int64_t jm = jalaliBreaks[index];
        jump = jm - jp;
        if (jy < jm) break;
        leapJ += 8 * (jump / 33) + jsMod(jump, 33) / 4;
        jp = jm;
    }
    std::int64_t n = jy - jp;
    leapJ += 8 * (n / 33) + (jsMod(n, 33) + 3) / 4;
    if (jsMod(jump, 33) == 4 && jump - n == 4) leapJ += 1;
    JalaliYearData data;
    data.gy = jy + 621;
    data.march = 20 + leapJ - (data.gy / 4 - ((data.gy / 100 + 1) * 3) / 4 - 150);
    if (jump - n < 6) n = n - jump + 33 * ((jump + 4) / 33);
    data.leap = jsMod(jsMod(n + 1, 33) - 1, 4);
    return data;
}

CivilDate d2jJy(std::int64_t jdn) {
    std::int64_t jy = d2gJy(jdn).year - 621;
    const JalaliYearData year = jalCalJy(jy);
    // Outside the table the year data is all zeros and the day count below
    // would start from a meaningless day, giving month numbers far above 12.
    if (year.gy == 0) return {};
    std::int64_t k = jdn - g2dJy(year.gy, 3, year.march);
    // The first six months have 31 days, 186 in all: k = 185 is day 31 of month 6. Later months
    // are counted in thirties from month 7.
    if (k >= 0 && k <= 185) return {jy, 1 + k / 31, jsMod(k, 31) + 1};
    if (k > 185) k -= 186;
    // The day precedes this Jalali year's start, so it belongs to the year before. With k = -1,
    // leap 1 gives 179, month 12 day 30; otherwise 178, day 29.
    if (k < 0) {
        jy -= 1;
        k += year.leap == 1 ? 180 : 179;
    }
    return {jy, 7 + k / 30, jsMod(k, 30) + 1};
}

CivilDate gregorianToJalali(std::int64_t gYear, std::int64_t gMonth, std::int64_t gDay) {
    return d2jJy(g2dJy(gYear, gMonth, gDay));
}

}  // namespace quellin
