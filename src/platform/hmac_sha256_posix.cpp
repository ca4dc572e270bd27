#include "platform/hmac_sha256.hpp"

#include "platform/library_symbol_posix.hpp"

#include <dlfcn.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <bit>
#include <system_error>

namespace quellin::platform {
namespace {

// libcrypto is loaded at the first MAC, when a page first connects, not when
// the program starts: it is large, and a start under a tight address-space
// limit must still get as far as saying why it cannot go on.
struct Crypto {
    decltype(&::HMAC) hmac = nullptr;
    decltype(&::EVP_sha256) sha256 = nullptr;
};

const Crypto* crypto() {
    static const Crypto* const loaded = []() -> const Crypto* {
        void* library = dlopen("libcrypto.so.3", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return nullptr;
        static Crypto functions;
        const bool all = findSymbol(library, "HMAC", functions.hmac) && findSymbol(library, "EVP_sha256", functions.sha256);
        return all ? &functions : nullptr;
    }();
    return loaded;
}

}  // namespace

Result<HmacSha256> hmacSha256(std::string_view key, std::string_view message) {
    const Crypto* library = crypto();
    if (library == nullptr) {
        return fail("HMAC-SHA256 is not available: libcrypto.so.3 could not be loaded",
                    std::make_error_code(std::errc::function_not_supported));
    }
    HmacSha256 mac{};
    unsigned int length = 0;
    const unsigned char* made =
        library->hmac(library->sha256(), key.data(), static_cast<int>(key.size()),
                      reinterpret_cast<const unsigned char*>(message.data()), message.size(), mac.data(), &length);
    if (made == nullptr || length != mac.size()) {
        return fail("HMAC-SHA256 failed", std::make_error_code(std::errc::function_not_supported));
    }
    return mac;
}

}  // namespace quellin::platform
