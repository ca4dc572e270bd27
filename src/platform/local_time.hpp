#pragma once
// Epoch seconds to the local time zone's calendar date and time of day, with
// the offset (daylight saving included) the zone had at that instant.
#include <cstdint>

#include "common/error.hpp"

namespace quellin::platform {

struct LocalDateTime {
    std::int64_t year = 0;
    int month = 0;  // 1..12
    int day = 0;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Fails only for instants the system cannot represent.
Result<LocalDateTime> toLocalTime(std::int64_t epochSeconds);

}  // namespace quellin::platform
