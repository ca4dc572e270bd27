/*
 * Makes and checks the signatures of media addresses. The check splits the text, refuses a wrong
 * shape or expiry first, and only then derives the session's token and compares the MAC.
 */
#include "site/media_signature.hpp"

#include "site/access_key.hpp"
#include "site/secret_text.hpp"
#include "site/session_token.hpp"
#include "text/number.hpp"

namespace quellin::site {
namespace {

constexpr std::string_view mediaContext = "quellin-media\n";
constexpr std::size_t macDigits = 64;

}  // namespace

Result<std::string> mediaMac(std::string_view token, std::string_view decodedPath, std::int64_t expiry) {
    std::string message(mediaContext);
    message += decodedPath;
    message += '\n';
    message += std::to_string(expiry);
    return hexMac(token, message);
}

bool isValidMediaSignature(std::string_view signature, std::string_view decodedPath, std::string_view key,
                           std::int64_t now) {
    const std::size_t firstDot = signature.find('.');
    const std::size_t lastDot = signature.rfind('.');
    // The id has a fixed length, so the first dot has one allowed place; equal positions mean the
    // second dot is missing.
    if (firstDot != sessionIdDigits || lastDot == firstDot) return false;
    const std::string_view id = signature.substr(0, firstDot);
    const std::string_view expiryText = signature.substr(firstDot + 1, lastDot - firstDot - 1);
    const std::string_view mac = signature.substr(lastDot + 1);
    if (!isLowerHex(id, sessionIdDigits) || mac.size() != macDigits) return false;
    // With `now` 1000, this takes 0 to 4600, and the next check refuses what lies below 1000.
    auto expiry = parseNumber<std::int64_t>(expiryText, 0, now + longestSignatureSeconds);
    // One spelling of each expiry: the MAC is over its decimal text.
    if (!expiry || *expiry < now || std::to_string(*expiry) != expiryText) return false;
    auto token = sessionToken(id, key);
    if (!token) return false;
    auto expected = mediaMac(*token, decodedPath, *expiry);
    // A MAC that could not be made counts as no match.
    return expected && keysMatch(mac, *expected);
}

}  // namespace quellin::site
