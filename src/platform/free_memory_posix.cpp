#include "platform/free_memory.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quellin::platform {

void returnFreeMemory() {
#if defined(__GLIBC__)
    // Also frees the unused pages between blocks in use, in every arena.
    malloc_trim(0);
#endif
}

}  // namespace quellin::platform
