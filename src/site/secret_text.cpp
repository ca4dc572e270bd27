/*
 * Makes and checks lower-case hex text: random bytes and MACs are written two digits per byte, and
 * a failure of the platform call is passed on in place of any text.
 */
#include "site/secret_text.hpp"

#include <vector>

#include "platform/hmac_sha256.hpp"
#include "platform/secure_random.hpp"
#include "text/hex.hpp"

namespace quellin::site {

Result<std::string> randomHex(std::size_t bytes) {
    std::vector<std::byte> random(bytes);
    // Nothing is written as text until the whole buffer is filled, so a failure never yields a
    // partly random identifier.
    if (auto filled = platform::fillSecureRandom(random); !filled) return std::unexpected(filled.error());
    std::string text;
    text.reserve(2 * bytes);
    for (std::byte byte : random) appendHexByte(text, std::to_integer<unsigned char>(byte));
    return text;
}

Result<std::string> hexMac(std::string_view key, std::string_view message) {
    auto mac = platform::hmacSha256(key, message);
    if (!mac) return std::unexpected(mac.error());
    std::string text;
    text.reserve(2 * mac->size());
    for (unsigned char byte : *mac) appendHexByte(text, byte);
    return text;
}

bool isLowerHex(std::string_view text, std::size_t digits) {
    // The length must match exactly; empty text passes only when `digits` is 0.
    if (text.size() != digits) return false;
    for (char c : text) {
        if (!isLowerHexDigit(c)) return false;
    }
    return true;
}

}  // namespace quellin::site
