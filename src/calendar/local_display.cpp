/*
 * Turns an instant into text: the platform splits it into local calendar fields, and snprintf lays
 * them out in a stack buffer, the date after its Jalali conversion and before its digits turn
 * Persian.
 */
#include "calendar/local_display.hpp"

#include <cstdio>

#include "calendar/jalali.hpp"
#include "calendar/persian_digits.hpp"
#include "platform/local_time.hpp"

namespace quellin {

std::string toShamsiDate(std::int64_t timestamp) {
    const auto local = platform::toLocalTime(timestamp);
    if (!local) return {};
    const CivilDate jalali = gregorianToJalali(local->year, local->month, local->day);
    // The month is tested, not the year: year 0 lies within the break table's range.
    if (jalali.month == 0) return {};
    char text[64];
    std::snprintf(text, sizeof text, "%04lld/%02lld/%02lld", static_cast<long long>(jalali.year),
                  static_cast<long long>(jalali.month), static_cast<long long>(jalali.day));
    return toFarsiNumbers(text);
}

std::string formatTime(std::int64_t timestamp) {
    const auto local = platform::toLocalTime(timestamp);
    if (!local) return {};
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", local->hour, local->minute, local->second);
    return text;
}

}  // namespace quellin
