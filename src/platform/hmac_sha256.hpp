#pragma once
// HMAC-SHA256 from the system's cryptographic library (libcrypto on POSIX,
// CNG on Windows), for the session tokens and the signed media addresses.
#include <array>
#include <string_view>

#include "common/error.hpp"

namespace quellin::platform {

inline constexpr std::size_t hmacSha256Bytes = 32;
using HmacSha256 = std::array<unsigned char, hmacSha256Bytes>;

// The MAC of `message` under `key`, both taken as their bytes.
Result<HmacSha256> hmacSha256(std::string_view key, std::string_view message);

}  // namespace quellin::platform
