#include "platform/large_pages.hpp"

namespace quellin::platform {

// Large pages need a privilege that user accounts lack by default.
std::size_t largeAllocationSize(std::size_t bytes) { return bytes; }
void adviseLargePages(const void*, std::size_t) {}

}  // namespace quellin::platform
