/*
 * Finds the last matching byte with memrchr, and answers an empty range without touching the
 * pointer.
 */
#include "platform/byte_search.hpp"

#include <cstring>

namespace quellin::platform {

const char* findLastByte(const char* begin, std::size_t size, char byte) {
    if (size == 0) return nullptr;
    return static_cast<const char*>(::memrchr(begin, byte, size));
}

}  // namespace quellin::platform
