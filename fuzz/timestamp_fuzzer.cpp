// parseTimestamp against an independent reading of the event-time grammar
// (yyyy/mm/dd, spaces, H:MM:SS or HH:MM:SS, an optional dropped fraction),
// and the display of every accepted instant.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "calendar/local_display.hpp"
#include "catalogue/event_time.hpp"
#include "catalogue/trim.hpp"
#include "fuzz_checks.hpp"

namespace {

using namespace std::chrono;

struct Fields {
    int year, month, day, hour, minute, second;
};

// The length test comes first, so text[at + i] stays in range. value is overwritten even when a
// later character fails, so a caller may use it only after a true result.
bool digitsAt(std::string_view text, std::size_t at, std::size_t count, int& value) {
    if (at + count > text.size()) return false;
    value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        char c = text[at + i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// The grammar read position by position; the date is checked by std::chrono.
std::optional<Fields> referenceParse(std::string_view text) {
    Fields f{};
    // The order of these tests matters: the size check stands before the first direct index, so
    // text[4], text[7] and text[10] exist when they are read.
    if (!digitsAt(text, 0, 4, f.year) || text.size() < 11 || text[4] != '/' || !digitsAt(text, 5, 2, f.month) ||
        text[7] != '/' || !digitsAt(text, 8, 2, f.day) || text[10] != ' ')
        return std::nullopt;
    std::size_t at = 10;
    while (at < text.size() && text[at] == ' ') ++at;
    // The character after the first one decides the width: in "9:05:00" it is a colon, so one
    // digit is read; in "09:05:00" it is a digit, so two are. A third digit then fails the colon
    // test below.
    std::size_t hourDigits = at + 1 < text.size() && text[at + 1] >= '0' && text[at + 1] <= '9' ? 2 : 1;
    if (!digitsAt(text, at, hourDigits, f.hour)) return std::nullopt;
    at += hourDigits;
    if (at >= text.size() || text[at] != ':' || !digitsAt(text, at + 1, 2, f.minute)) return std::nullopt;
    at += 3;
    if (at >= text.size() || text[at] != ':' || !digitsAt(text, at + 1, 2, f.second)) return std::nullopt;
    at += 3;
    if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
        ++at;
        std::size_t digitsStart = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
        // A separator must be followed by at least one digit, so "9:05:00." is refused.
        if (at == digitsStart) return std::nullopt;
    }
    if (at != text.size()) return std::nullopt;
    year_month_day date{year{f.year}, month{static_cast<unsigned>(f.month)}, day{static_cast<unsigned>(f.day)}};
    // ok() knows month lengths and leap years, so 2023/02/29 is refused here, as is month 00.
    // Second 60 is refused too.
    if (!date.ok() || f.hour > 23 || f.minute > 59 || f.second > 59) return std::nullopt;
    return f;
}

}  // namespace

// POSIX writes the offset with the sign reversed, so this zone lies 3:30 east of UTC. It has no
// daylight-saving rule and is set before the first input, which keeps local display the same on
// every machine.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ::setenv("TZ", "<+0330>-03:30", 1);
    ::tzset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string detail = quellin::fuzz::printable(text);
    auto parsed = quellin::parseTimestamp(text);
    auto read = quellin::readEventTime(text);
    FUZZ_CHECK(parsed.has_value() == read.has_value(), detail);
    if (parsed) FUZZ_CHECK(*parsed == *read, detail);
    else FUZZ_CHECK(!parsed.error().message.empty(), detail);

    // parseTimestamp got the untrimmed text and the reference gets the trimmed one, so agreement
    // also demands that the parser ignore the outer space trimSpace removes.
    auto expected = referenceParse(quellin::trimSpace(text));
    FUZZ_CHECK(parsed.has_value() == expected.has_value(), detail);
    if (!parsed) return 0;

    year_month_day date{year{expected->year}, month{static_cast<unsigned>(expected->month)},
                        day{static_cast<unsigned>(expected->day)}};
    // The fields count as UTC, with no zone offset: 1970/01/02 01:02:03 gives 86400 + 3600 + 120 +
    // 3 = 90123. The 64-bit factor keeps far-off years from overflowing.
    std::int64_t seconds = sys_days(date).time_since_epoch().count() * std::int64_t{86400} +
                           expected->hour * 3600 + expected->minute * 60 + expected->second;
    FUZZ_CHECK(*parsed == seconds, detail);

    // Every accepted instant can be shown: a Jalali date in Persian digits
    // ("%04d/%02d/%02d", so "-ddd" for the years before 1) and a clock time.
    std::string jalali = quellin::toShamsiDate(*parsed);
    FUZZ_CHECK(quellin::fuzz::isValidUtf8(jalali), detail);
    std::string shape;
    for (std::size_t at = 0; at < jalali.size(); ++at) {
        // Persian digits U+06F0 to U+06F9 are the byte pairs DB B0 to DB B9 in UTF-8. Each pair
        // becomes one 'd', and the extra step below skips its second byte.
        bool persianDigit = jalali[at] == '\xDB' && at + 1 < jalali.size() &&
                            static_cast<unsigned char>(jalali[at + 1]) >= 0xB0 &&
                            static_cast<unsigned char>(jalali[at + 1]) <= 0xB9;
        shape += persianDigit ? 'd' : jalali[at];
        if (persianDigit) ++at;
    }
    FUZZ_CHECK(shape.empty() || shape == "dddd/dd/dd" || shape == "-ddd/dd/dd", detail + " -> " + jalali);
    std::string clock = quellin::formatTime(*parsed);
    // The size is in bytes, so eight also means one-byte digits; Persian ones would make it
    // fourteen.
    FUZZ_CHECK(clock.size() == 8 && clock[2] == ':' && clock[5] == ':', detail + " -> " + clock);
    return 0;
}
