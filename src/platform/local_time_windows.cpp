#include "platform/local_time.hpp"

#include <windows.h>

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

}  // namespace

// The system's zone database, not the C library's localtime: that one reads
// TZ in its own format and misreads the zone names other systems put there.
Result<LocalDateTime> toLocalTime(std::int64_t epochSeconds) {
    if (epochSeconds < -fileTimeEpochOffset || epochSeconds > lastRepresentable) return fail("time out of range");
    const auto ticks = static_cast<std::uint64_t>(epochSeconds + fileTimeEpochOffset) *
                       static_cast<std::uint64_t>(ticksPerSecond);
    FILETIME instant{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME utc{};
    SYSTEMTIME local{};
    TIME_ZONE_INFORMATION rules{};
    if (!FileTimeToSystemTime(&instant, &utc) || !rulesForYear(utc.wYear, rules) ||
        !SystemTimeToTzSpecificLocalTime(&rules, &utc, &local)) {
        return fail("time out of range");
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
