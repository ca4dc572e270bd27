#include "platform/time_zone_rules.hpp"

#include <windows.h>

#include <cstdlib>

namespace quellin::platform {

std::string timeZoneRules() {
    // The C runtime's local time follows TZ when it is set, else the system's
    // zone with its current rules.
    const char* tz = std::getenv("TZ");
    std::string rules = tz == nullptr ? std::string("TZ unset") : "TZ=" + std::string(tz);
    rules += '\0';
    DYNAMIC_TIME_ZONE_INFORMATION zone{};
    if (GetDynamicTimeZoneInformation(&zone) != TIME_ZONE_ID_INVALID)
        rules.append(reinterpret_cast<const char*>(&zone), sizeof zone);
    return rules;
}

}  // namespace quellin::platform
