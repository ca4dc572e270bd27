#include "platform/local_time.hpp"

#include <windows.h>

#include <chrono>
#include <map>
#include <mutex>

namespace quellin::platform {
namespace {

// 1601-01-01, where FILETIME counts from, is this many seconds before 1970.
constexpr std::int64_t fileTimeEpochOffset = 11644473600;
constexpr std::int64_t ticksPerSecond = 10000000;
// The last second SYSTEMTIME can hold: 30827-12-31 23:59:59 UTC.
constexpr std::int64_t lastRepresentable = 910670515199;

// The zone's rules for one year: its offsets and daylight-saving dates have
// changed over the years, and the system keeps them per year. Read once per
// year asked for; the zone is the one the process started in.
bool rulesForYear(WORD year, TIME_ZONE_INFORMATION& rules) {
    static std::mutex lock;
    static std::map<WORD, TIME_ZONE_INFORMATION> known;
    static DYNAMIC_TIME_ZONE_INFORMATION zone{};
    static const bool zoneKnown = GetDynamicTimeZoneInformation(&zone) != TIME_ZONE_ID_INVALID;
    std::lock_guard guard(lock);
    if (auto found = known.find(year); found != known.end()) {
        rules = found->second;
        return true;
    }
    if (!zoneKnown) return false;
    if (!GetTimeZoneInformationForYear(year, &zone, &rules)) return false;
    known.emplace(year, rules);
    return true;
}

// Local seconds since 1970 as a proleptic Gregorian date and time of day,
// the arithmetic the C library's localtime does on POSIX systems.
LocalDateTime fromLocalSeconds(std::int64_t localSeconds) {
    using namespace std::chrono;
    const std::int64_t dayCount = localSeconds / 86400 - (localSeconds % 86400 < 0 ? 1 : 0);
    const std::int64_t secondOfDay = localSeconds - dayCount * 86400;
    const year_month_day date{sys_days{days{dayCount}}};
    LocalDateTime local;
    local.year = static_cast<int>(date.year());
    local.month = static_cast<int>(static_cast<unsigned>(date.month()));
    local.day = static_cast<int>(static_cast<unsigned>(date.day()));
    local.hour = static_cast<int>(secondOfDay / 3600);
    local.minute = static_cast<int>(secondOfDay / 60 % 60);
    local.second = static_cast<int>(secondOfDay % 60);
    return local;
}

// Before 1601 the system converts nothing. Such instants get the zone's
// standard offset in the earliest year the system holds rules for; daylight
// saving did not exist then, so none is applied.
Result<LocalDateTime> beforeFileTimes(std::int64_t epochSeconds) {
    TIME_ZONE_INFORMATION rules{};
    if (!rulesForYear(1601, rules)) return fail("time out of range", std::make_error_code(std::errc::value_too_large));
    const std::int64_t offsetMinutes = -static_cast<std::int64_t>(rules.Bias) - rules.StandardBias;
    return fromLocalSeconds(epochSeconds + offsetMinutes * 60);
}

}  // namespace

// The system's zone database, not the C library's localtime: that one reads
// TZ in its own format and misreads the zone names other systems put there.
Result<LocalDateTime> toLocalTime(std::int64_t epochSeconds) {
    if (epochSeconds < -fileTimeEpochOffset) return beforeFileTimes(epochSeconds);
    if (epochSeconds > lastRepresentable) return fail("time out of range", std::make_error_code(std::errc::value_too_large));
    const auto ticks = static_cast<std::uint64_t>(epochSeconds + fileTimeEpochOffset) *
                       static_cast<std::uint64_t>(ticksPerSecond);
    FILETIME instant{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME utc{};
    SYSTEMTIME local{};
    TIME_ZONE_INFORMATION rules{};
    if (!FileTimeToSystemTime(&instant, &utc) || !rulesForYear(utc.wYear, rules) ||
        !SystemTimeToTzSpecificLocalTime(&rules, &utc, &local)) {
        // The first hours of 1601 west of Greenwich fall in 1600 locally.
        if (utc.wYear == 1601 && utc.wMonth == 1 && utc.wDay == 1) return beforeFileTimes(epochSeconds);
        return fail("time out of range", std::make_error_code(std::errc::value_too_large));
    }
    LocalDateTime result;
    result.year = local.wYear;
    result.month = local.wMonth;
    result.day = local.wDay;
    result.hour = local.wHour;
    result.minute = local.wMinute;
    result.second = local.wSecond;
    return result;
}

}  // namespace quellin::platform
