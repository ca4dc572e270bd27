#pragma once
// Sets the process's local time zone for one test and restores it after.
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace quellin::testing {

class TimeZoneGuard {
public:
    explicit TimeZoneGuard(const char* zone) {
        if (const char* old = std::getenv("TZ")) previous_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    TimeZoneGuard(const TimeZoneGuard&) = delete;
    TimeZoneGuard& operator=(const TimeZoneGuard&) = delete;
    ~TimeZoneGuard() {
        if (previous_) ::setenv("TZ", previous_->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> previous_;
};

// Three and a half hours ahead of UTC all year, without the zone database.
inline constexpr const char* tehranStandardTime = "<+0330>-03:30";

}  // namespace quellin::testing
