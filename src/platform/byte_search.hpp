#pragma once
// Backward byte search, which the C library offers only as an extension.
#include <cstddef>

namespace quellin::platform {

// The last `byte` among the `size` bytes at `begin`, or nullptr.
const char* findLastByte(const char* begin, std::size_t size, char byte);

}  // namespace quellin::platform
