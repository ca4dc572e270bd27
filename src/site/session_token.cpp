/*
 * Makes tokens and checks them without a list of sessions: a check takes the id out of the token,
 * builds the whole token again under the key and compares the two.
 */
#include "site/session_token.hpp"

#include "site/access_key.hpp"
#include "site/secret_text.hpp"

namespace quellin::site {
namespace {

constexpr std::string_view sessionContext = "quellin-session\n";
constexpr std::size_t macDigits = 64;

}  // namespace

Result<std::string> sessionToken(std::string_view id, std::string_view key) {
    auto mac = hexMac(key, std::string(sessionContext) + std::string(id));
    if (!mac) return mac;
    return std::string(id) + "." + *mac;
}

Result<std::string> makeSessionToken(std::string_view key) {
    auto id = randomHex(sessionIdDigits / 2);
    if (!id) return id;
    return sessionToken(*id, key);
}

bool isValidSessionToken(std::string_view token, std::string_view key) {
    // The size must be 32 + 1 + 64 = 97; testing it first keeps the index in range.
    if (token.size() != sessionIdDigits + 1 + macDigits || token[sessionIdDigits] != '.') return false;
    const std::string_view id = token.substr(0, sessionIdDigits);
    if (!isLowerHex(id, sessionIdDigits)) return false;
    auto expected = sessionToken(id, key);
    // A MAC that could not be computed counts as no match.
    return expected && keysMatch(token, *expected);
}

}  // namespace quellin::site
