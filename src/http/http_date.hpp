#pragma once
// HTTP dates: written as IMF-fixdate ("Sun, 06 Nov 1994 08:49:37 GMT"), read
// in all three forms a recipient must accept (IMF-fixdate, the obsolete
// RFC 850 form and asctime's form).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quellin::http {

// Empty for instants outside the years 1 to 9999, which the format cannot hold.
std::optional<std::string> formatHttpDate(std::int64_t epochSeconds);

// Epoch seconds, or empty when the text is not an HTTP date.
std::optional<std::int64_t> parseHttpDate(std::string_view text);

}  // namespace quellin::http
