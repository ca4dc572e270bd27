/*
 * Converts through localtime_r, which fills the caller's struct, so threads share no static
 * result.
 */
#include "platform/local_time.hpp"

#include <ctime>
#include <limits>

namespace quellin::platform {

Result<LocalDateTime> toLocalTime(std::int64_t epochSeconds) {
    // Matters where time_t has 32 bits: 2147483648 would not survive the cast below.
    if (epochSeconds > std::numeric_limits<std::time_t>::max() ||
        epochSeconds < std::numeric_limits<std::time_t>::min())
        return fail("time out of range", std::make_error_code(std::errc::value_too_large));
    const std::time_t instant = static_cast<std::time_t>(epochSeconds);
    std::tm parts{};
    if (localtime_r(&instant, &parts) == nullptr) return fail("time out of range", std::make_error_code(std::errc::value_too_large));
    LocalDateTime local;
    // tm counts years from 1900 and months from 0, so 124 and 0 become January 2024.
    local.year = static_cast<std::int64_t>(parts.tm_year) + 1900;
    local.month = parts.tm_mon + 1;
    local.day = parts.tm_mday;
    local.hour = parts.tm_hour;
    local.minute = parts.tm_min;
    local.second = parts.tm_sec;
    return local;
}

}  // namespace quellin::platform
