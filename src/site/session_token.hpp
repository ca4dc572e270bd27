#pragma once
// Session tokens: what the page sends as "Authorization: Bearer" once it has
// redeemed a ticket. A token is "<id>.<mac>", 32 random hex digits and the
// HMAC-SHA256 of "quellin-session\n<id>" under the access key (its 64 digits
// as text). Nothing is stored: any token whose MAC holds is valid while the
// key stays, so open pages outlive a restart and a new key revokes them all.
#include <string>
#include <string_view>

#include "common/error.hpp"

namespace quellin::site {

inline constexpr std::size_t sessionIdDigits = 32;

// The token of session `id` under `key`.
Result<std::string> sessionToken(std::string_view id, std::string_view key);

// A token for a new session.
Result<std::string> makeSessionToken(std::string_view key);

// Whether `token` is one that `key` made; the MAC is compared in constant time.
bool isValidSessionToken(std::string_view token, std::string_view key);

}  // namespace quellin::site
