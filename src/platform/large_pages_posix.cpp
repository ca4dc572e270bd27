#include "platform/large_pages.hpp"

#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace quellin::platform {
namespace {

constexpr std::size_t block = std::size_t{2} << 20;
// The C library's own bytes in front of a block it maps for one large
// request (a size word or two), with room to spare.
constexpr std::size_t mappingOverhead = 64;

}  // namespace

std::size_t largeAllocationSize(std::size_t bytes) {
    // Smaller ones come from the common heap, which is not worth a hint.
    if (bytes < block / 2) return bytes;
    // A request this large gets a mapping of its own; when that mapping
    // spans whole 2 MiB blocks the system places it on a block boundary, so
    // all of it can be backed by large pages, not only its middle. The room
    // added is never touched, so it costs no memory.
    return (bytes + mappingOverhead + block - 1) / block * block - mappingOverhead;
}

void adviseLargePages([[maybe_unused]] const void* start, [[maybe_unused]] std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<std::uintptr_t>(start);
    // The whole blocks of the pages the range touches: a large allocation's
    // mapping starts a page before its first byte. The hint changes no
    // content, so bytes of the same pages outside the range come to no harm.
    const std::uintptr_t from = first / page * page;
    const std::uintptr_t to = (first + bytes + page - 1) / page * page;
    const std::uintptr_t begin = (from + block - 1) & ~(block - 1);
    const std::uintptr_t end = to & ~(block - 1);
    if (begin >= end) return;
    // Refused where large pages are off or the range is not private memory:
    // the buffer then works as before.
    ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    // The allocator has written its own bytes in front of the first block
    // already, so that block's first page is a small one and the block would
    // stay small pages; it is made one large page now, its bytes kept.
    // (MADV_COLLAPSE, Linux 6.1; older systems refuse it.)
#ifdef MADV_COLLAPSE
    constexpr int collapse = MADV_COLLAPSE;
#else
    constexpr int collapse = 25;  // its value in Linux, for older headers
#endif
    ::madvise(reinterpret_cast<void*>(begin), block, collapse);
#endif
}

}  // namespace quellin::platform
