#pragma once
// An event line too long to hold, condensed while it is read.
#include <map>
#include <string>
#include <string_view>

namespace quellin {

// What an over-long event line says, in a few bytes: its time field when that
// is short enough to be a time at all, its kind when short enough to be one
// the walk knows, and the last value of each key the walk reads, cut and
// cleaned as parseKV would. Visiting the result acts exactly as visiting the
// line would, except for a valid time spread over more than timeFieldBytes
// of white space or fraction digits, or a kind followed by more than a few
// bytes of white space at the very end of the line.
class LineCondenser {
public:
    // The line's bytes, in order, in pieces of any size.
    void add(std::string_view piece);
    std::string finish();

private:
    static constexpr std::size_t timeFieldBytes = 256;
    static constexpr std::size_t kindBytes = 16;
    enum class Part { Time, Kind, Key, Value, Skip };

    void take(char byte);
    void endField();

    Part part_ = Part::Time;
    std::string time_, kind_, key_, value_;
    bool timeTooLong_ = false, kindTooLong_ = false, more_ = false;
    std::map<std::string, std::string> values_;  // the last value of each key read
};

}  // namespace quellin
