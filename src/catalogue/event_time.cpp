/*
 * Reads an event time in one pass from left to right and turns it into epoch seconds without
 * allocating. A cursor takes digits and separators in order, and the first mismatch ends the
 * attempt with nothing. Ranges are checked only once the whole text has matched, and the day count
 * is worked out last, from a date known to exist. parseTimestamp adds nothing but the error text.
 */
#include "catalogue/event_time.hpp"

#include <string>

#include "catalogue/trim.hpp"
#include "text/number.hpp"

namespace quellin {
namespace {

// A position in the text that moves forward only when something matched; a failed take or digits
// leaves it where it was.
class Cursor {
public:
    explicit Cursor(std::string_view text) : text_(text) {}

    bool atEnd() const { return at_ == text_.size(); }
    bool isDigit() const { return !atEnd() && text_[at_] >= '0' && text_[at_] <= '9'; }
    bool take(char expected) {
        if (atEnd() || text_[at_] != expected) return false;
        ++at_;
        return true;
    }
    bool takeOneOf(char first, char second) { return take(first) || take(second); }
    // Exactly `count` digits.
    std::optional<int> digits(int count) {
        const auto width = static_cast<std::size_t>(count);
        // The position never passes the end, so this subtraction cannot wrap.
        if (text_.size() - at_ < width) return std::nullopt;
        const auto value = parseNumber<unsigned>(text_.substr(at_, width));
        if (!value) return std::nullopt;
        at_ += width;
        return static_cast<int>(*value);
    }
    void skipDigits() {
        while (isDigit()) ++at_;
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

constexpr bool isLeapYear(std::int64_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

constexpr int daysInMonth(std::int64_t year, int month) {
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Needs a month from 1 to 12, as it indexes the table directly.
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// Days from 1970-01-01 to a proleptic Gregorian date.
constexpr std::int64_t daysFromCivil(std::int64_t year, int month, int day) {
    // The year is counted from March, so a leap day falls at its end: January and February belong
    // to the year before.
    year -= month <= 2 ? 1 : 0;
    // Rounds down for negative years too: January of year 0 becomes year -1, which gives era -1
    // and yearOfEra 399.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // For 1970-01-01 the year is 1969, era 4, yearOfEra 369, dayOfYear 306 and dayOfEra 135080;
    // 584388 + 135080 - 719468 is 0.
    return era * 146097 + dayOfEra - 719468;
}

}  // namespace

std::optional<std::int64_t> readEventTime(std::string_view text) {
    Cursor cursor(trimSpace(text));
    const auto year = cursor.digits(4);
    if (!year || !cursor.take('/')) return std::nullopt;
    const auto month = cursor.digits(2);
    if (!month || !cursor.take('/')) return std::nullopt;
    const auto day = cursor.digits(2);
    if (!day || !cursor.take(' ')) return std::nullopt;
    while (cursor.take(' ')) {
    }
    auto hour = cursor.digits(1);
    if (!hour) return std::nullopt;
    // A second digit is optional: "9:" gives 9, "09:" gives 9 and "19:" gives 19.
    if (cursor.isDigit()) hour = *hour * 10 + *cursor.digits(1);
    if (!cursor.take(':')) return std::nullopt;
    const auto minute = cursor.digits(2);
    if (!minute || !cursor.take(':')) return std::nullopt;
    const auto second = cursor.digits(2);
    if (!second) return std::nullopt;
    if (cursor.takeOneOf('.', ',')) {
        if (!cursor.isDigit()) return std::nullopt;
        cursor.skipDigits();
    }
    if (!cursor.atEnd()) return std::nullopt;
    // The month must be tested before daysInMonth is called with it. 2023/02/29 fails here,
    // 2024/02/29 passes.
    if (*month < 1 || *month > 12 || *day < 1 || *day > daysInMonth(*year, *month)) return std::nullopt;
    if (*hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
    return daysFromCivil(*year, *month, *day) * 86400 + *hour * 3600 + *minute * 60 + *second;
}

Result<std::int64_t> parseTimestamp(std::string_view text) {
    if (const auto seconds = readEventTime(text)) return *seconds;
    return fail("parsing time \"" + std::string(text) + "\": not yyyy/mm/dd HH:MM:SS");
}

}  // namespace quellin
