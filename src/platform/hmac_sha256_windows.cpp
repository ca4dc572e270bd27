/*
 * Computes the MAC with CNG: each call creates its own keyed hash on the shared provider, feeds it
 * the whole message, finishes it and destroys it. A failure at any step gives the same error and
 * no partial MAC. The provider is never closed here.
 */
#include "platform/hmac_sha256.hpp"

#include <windows.h>
#include <bcrypt.h>

#include <system_error>

namespace quellin::platform {
namespace {

// The provider is opened once and shared: CNG allows hashing on it from
// several threads at once.
BCRYPT_ALG_HANDLE hmacProvider() {
    // Initialised once even when several threads make the first call together. A failed opening is
    // kept as null too, so later calls fail without trying again.
    static const BCRYPT_ALG_HANDLE provider = [] {
        BCRYPT_ALG_HANDLE opened = nullptr;
        // The HMAC flag is what makes the key given to BCryptCreateHash count; without it the
        // provider does plain SHA-256.
        if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&opened, BCRYPT_SHA256_ALGORITHM, nullptr,
                                                        BCRYPT_ALG_HANDLE_HMAC_FLAG))) {
            return BCRYPT_ALG_HANDLE{nullptr};
        }
        return opened;
    }();
    return provider;
}

std::unexpected<Error> unavailable() {
    return fail("HMAC-SHA256 is not available", std::make_error_code(std::errc::function_not_supported));
}

}  // namespace

Result<HmacSha256> hmacSha256(std::string_view key, std::string_view message) {
    BCRYPT_ALG_HANDLE provider = hmacProvider();
    if (provider == nullptr) return unavailable();
    BCRYPT_HASH_HANDLE hash = nullptr;
    // With no object buffer given, CNG keeps the hash object itself.
    auto* keyBytes = reinterpret_cast<PUCHAR>(const_cast<char*>(key.data()));
    if (!BCRYPT_SUCCESS(BCryptCreateHash(provider, &hash, nullptr, 0, keyBytes, static_cast<ULONG>(key.size()), 0))) {
        return unavailable();
    }
    HmacSha256 mac{};
    auto* messageBytes = reinterpret_cast<PUCHAR>(const_cast<char*>(message.data()));
    const bool made = BCRYPT_SUCCESS(BCryptHashData(hash, messageBytes, static_cast<ULONG>(message.size()), 0)) &&
                      BCRYPT_SUCCESS(BCryptFinishHash(hash, mac.data(), static_cast<ULONG>(mac.size()), 0));
    // Reached whether or not the hashing worked, so the hash object is released either way.
    BCryptDestroyHash(hash);
    if (!made) return unavailable();
    return mac;
}

}  // namespace quellin::platform
