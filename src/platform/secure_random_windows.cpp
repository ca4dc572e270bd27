/*
 * Fills the span with a single call to the system's preferred generator, which needs no algorithm
 * handle.
 */
#include "platform/secure_random.hpp"

#include <windows.h>

#include <bcrypt.h>

#include <string>

namespace quellin::platform {

Result<void> fillSecureRandom(std::span<std::byte> bytes) {
    const NTSTATUS status = BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(bytes.data()),
                                            static_cast<ULONG>(bytes.size()), BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    // Failing NTSTATUS values are negative when read as signed numbers.
    if (status < 0) return fail("BCryptGenRandom failed with status " + std::to_string(static_cast<long>(status)));
    return {};
}

}  // namespace quellin::platform
