#pragma once
// Event times as the recorder writes them: yyyy/mm/dd HH:MM:SS, in UTC.
#include <cstdint>
#include <optional>
#include <string_view>

#include "common/error.hpp"

namespace quellin {

// Epoch seconds of a trimmed "yyyy/mm/dd H:MM:SS" (hour in one or two
// digits, one or more spaces before it, an optional ".fff" or ",fff" fraction
// that is dropped). The date must exist. Never allocates, so it can be tried
// on every line of a large file.
std::optional<std::int64_t> readEventTime(std::string_view text);

// The same, with an error message for callers that report it.
Result<std::int64_t> parseTimestamp(std::string_view text);

}  // namespace quellin
