#include "platform/large_pages.hpp"

namespace quellin::platform {

// Large pages need a privilege that user accounts lack by default.
void adviseLargePages(const void*, std::size_t) {}

}  // namespace quellin::platform
