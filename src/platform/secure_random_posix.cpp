/*
 * Fills the span from getrandom, asking again until every byte is written. An empty span succeeds
 * without a system call.
 */
#include "platform/secure_random.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

namespace quellin::platform {

Result<void> fillSecureRandom(std::span<std::byte> bytes) {
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        // Blocks only until the kernel's pool is first seeded after boot.
        const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            // A signal arrived before any byte was copied; nothing is lost by asking again.
            if (errno == EINTR) continue;
            const int code = errno;
            return fail(std::string("getrandom: ") + std::strerror(code), std::error_code(code, std::generic_category()));
        }
        // A call may return fewer bytes than asked for.
        filled += static_cast<std::size_t>(got);
    }
    return {};
}

}  // namespace quellin::platform
