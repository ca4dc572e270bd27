#include "platform/hmac_sha256.hpp"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <system_error>

namespace quellin::platform {

Result<HmacSha256> hmacSha256(std::string_view key, std::string_view message) {
    HmacSha256 mac{};
    unsigned int length = 0;
    const unsigned char* made =
        HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
             message.size(), mac.data(), &length);
    if (made == nullptr || length != mac.size()) {
        return fail("HMAC-SHA256 is not available", std::make_error_code(std::errc::function_not_supported));
    }
    return mac;
}

}  // namespace quellin::platform
