#pragma once
// Secrets written as text: random identifiers and MACs in lower-case hex.
#include <cstddef>
#include <string>
#include <string_view>

#include "common/error.hpp"

namespace quellin::site {

// `bytes` bytes from the system's secure random source, as 2 * `bytes` digits.
Result<std::string> randomHex(std::size_t bytes);

// HMAC-SHA256 of `message` under `key` (both as their bytes), as 64 digits.
Result<std::string> hexMac(std::string_view key, std::string_view message);

// Whether `text` is exactly `digits` lower-case hex digits.
bool isLowerHex(std::string_view text, std::size_t digits);

}  // namespace quellin::site
