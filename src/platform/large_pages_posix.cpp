#include "platform/large_pages.hpp"

#include <cstdint>

#include <sys/mman.h>

namespace quellin::platform {

void adviseLargePages([[maybe_unused]] const void* start, [[maybe_unused]] std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t block = std::uintptr_t{2} << 20;
    const auto begin = (reinterpret_cast<std::uintptr_t>(start) + block - 1) & ~(block - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(start) + bytes) & ~(block - 1);
    // Refused where large pages are off or the range is not private memory:
    // the buffer then works as before.
    if (begin < end) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

}  // namespace quellin::platform
