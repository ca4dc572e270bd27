#include "platform/byte_search.hpp"

namespace quellin::platform {

// The Windows C library has no memrchr.
const char* findLastByte(const char* begin, std::size_t size, char byte) {
    for (const char* at = begin + size; at != begin;) {
        if (*--at == byte) return at;
    }
    return nullptr;
}

}  // namespace quellin::platform
