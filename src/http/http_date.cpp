#include "http/http_date.hpp"

#include <array>
#include <chrono>
#include <cstdio>

#include "text/number.hpp"

namespace quellin::http {
namespace {

using namespace std::chrono;

constexpr std::array<std::string_view, 7> shortDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 7> longDays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                      "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 12> months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// A cursor over the text that reads fixed pieces and fails softly.
struct Reader {
    std::string_view text;
    bool ok = true;

    bool literal(std::string_view expected) {
        if (!ok || !text.starts_with(expected)) return ok = false;
        text.remove_prefix(expected.size());
        return true;
    }

    int digits(std::size_t count) {
        if (!ok || text.size() < count) return ok = false, 0;
        const auto value = parseNumber<unsigned>(text.substr(0, count));
        if (!value) return ok = false, 0;
        text.remove_prefix(count);
        return static_cast<int>(*value);
    }

    template <std::size_t N>
    int oneOf(const std::array<std::string_view, N>& names) {
        for (std::size_t i = 0; i < N; ++i) {
            if (ok && text.starts_with(names[i])) {
                text.remove_prefix(names[i].size());
                return static_cast<int>(i);
            }
        }
        ok = false;
        return 0;
    }
};

// Only dates the writer can write back are accepted: years 1 to 9999. A leap
// second has no epoch second of its own; it is read as the second before it,
// so that 23:59:60 stays on its own day (and 9999-12-31 inside the range).
std::optional<std::int64_t> toEpoch(int yearValue, int monthIndex, int dayValue, int hour, int minute, int second) {
    year_month_day date{year{yearValue}, month{static_cast<unsigned>(monthIndex + 1)},
                        day{static_cast<unsigned>(dayValue)}};
    if (yearValue < 1 || !date.ok() || hour > 23 || minute > 59 || second > 60) return std::nullopt;
    if (second == 60) second = 59;
    std::int64_t days = sys_days(date).time_since_epoch().count();
    return days * 86400 + hour * 3600 + minute * 60 + second;
}

// "Sun, 06 Nov 1994 08:49:37 GMT"
std::optional<std::int64_t> parseImfFixdate(std::string_view text) {
    Reader r{text};
    r.oneOf(shortDays);
    r.literal(", ");
    int d = r.digits(2);
    r.literal(" ");
    int m = r.oneOf(months);
    r.literal(" ");
    int y = r.digits(4);
    r.literal(" ");
    int hh = r.digits(2);
    r.literal(":");
    int mm = r.digits(2);
    r.literal(":");
    int ss = r.digits(2);
    r.literal(" GMT");
    if (!r.ok || !r.text.empty()) return std::nullopt;
    return toEpoch(y, m, d, hh, mm, ss);
}

// "Sunday, 06-Nov-94 08:49:37 GMT"; two-digit years below 70 are read as
// 20xx, the rest as 19xx.
std::optional<std::int64_t> parseRfc850(std::string_view text) {
    Reader r{text};
    r.oneOf(longDays);
    r.literal(", ");
    int d = r.digits(2);
    r.literal("-");
    int m = r.oneOf(months);
    r.literal("-");
    int y = r.digits(2);
    r.literal(" ");
    int hh = r.digits(2);
    r.literal(":");
    int mm = r.digits(2);
    r.literal(":");
    int ss = r.digits(2);
    r.literal(" GMT");
    if (!r.ok || !r.text.empty()) return std::nullopt;
    return toEpoch(y < 70 ? 2000 + y : 1900 + y, m, d, hh, mm, ss);
}

// "Sun Nov  6 08:49:37 1994": the day of month is two characters, a space
// standing in for a leading zero.
std::optional<std::int64_t> parseAsctime(std::string_view text) {
    Reader r{text};
    r.oneOf(shortDays);
    r.literal(" ");
    int m = r.oneOf(months);
    r.literal(" ");
    bool padded = r.ok && r.text.starts_with(' ');
    if (padded) r.text.remove_prefix(1);
    int d = r.digits(padded ? 1 : 2);
    r.literal(" ");
    int hh = r.digits(2);
    r.literal(":");
    int mm = r.digits(2);
    r.literal(":");
    int ss = r.digits(2);
    r.literal(" ");
    int y = r.digits(4);
    if (!r.ok || !r.text.empty()) return std::nullopt;
    return toEpoch(y, m, d, hh, mm, ss);
}

}  // namespace

std::optional<std::string> formatHttpDate(std::int64_t epochSeconds) {
    // Floor division without negating, which overflows for the smallest value.
    std::int64_t days = epochSeconds / 86400 - (epochSeconds % 86400 < 0 ? 1 : 0);
    if (days < -719162 || days > 2932896) return std::nullopt;  // 0001-01-01 .. 9999-12-31
    std::int64_t secondOfDay = epochSeconds - days * 86400;
    sys_days day{std::chrono::days{days}};
    year_month_day date{day};
    weekday wd{day};
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%s, %02u %s %04d %02d:%02d:%02d GMT",
                  shortDays[wd.c_encoding()].data(), static_cast<unsigned>(date.day()),
                  months[static_cast<unsigned>(date.month()) - 1].data(), static_cast<int>(date.year()),
                  static_cast<int>(secondOfDay / 3600), static_cast<int>(secondOfDay / 60 % 60),
                  static_cast<int>(secondOfDay % 60));
    return std::string(buffer);
}

std::optional<std::int64_t> parseHttpDate(std::string_view text) {
    if (auto parsed = parseImfFixdate(text)) return parsed;
    if (auto parsed = parseRfc850(text)) return parsed;
    return parseAsctime(text);
}

}  // namespace quellin::http
