#pragma once
// Signed media addresses, for the requests a page cannot add a header to
// (audio elements, downloads): "<path>?s=<id>.<expiry>.<mac>", where the MAC
// is HMAC-SHA256 of "quellin-media\n<decoded path>\n<expiry>" under the
// session's token (its text), expiry in Unix seconds. The server makes the
// token again from the id and the key, so it keeps nothing per session.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/error.hpp"

namespace quellin::site {

// No address is taken that claims to live longer than this from now.
inline constexpr std::int64_t longestSignatureSeconds = 3600;

// The MAC part of a signature for `decodedPath` until `expiry`.
Result<std::string> mediaMac(std::string_view token, std::string_view decodedPath, std::int64_t expiry);

// Whether `signature` (the "s" parameter) is valid for exactly `decodedPath`
// at time `now`: made from a token of `key`, not expired and not beyond the
// longest lifetime.
bool isValidMediaSignature(std::string_view signature, std::string_view decodedPath, std::string_view key,
                           std::int64_t now);

}  // namespace quellin::site
