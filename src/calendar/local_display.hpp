#pragma once
// An instant as the dashboard shows it: its Jalali date and its clock time in
// the machine's local time zone.
#include <cstdint>
#include <string>

namespace quellin {

// "%04d/%02d/%02d" of the Jalali date, in Persian digits. Empty text for an
// instant whose date the Jalali arithmetic cannot convert (local years before
// 560 or after 3798) or that the system cannot express in local time.
std::string toShamsiDate(std::int64_t timestamp);

// HH:MM:SS with ASCII digits; empty text when the system cannot express the
// instant in local time.
std::string formatTime(std::int64_t timestamp);

}  // namespace quellin
