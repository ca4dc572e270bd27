/*
 * Asks the C runtime to release unused heap memory, ignoring the result.
 */
#include "platform/free_memory.hpp"

#include <malloc.h>

namespace quellin::platform {

void returnFreeMemory() { _heapmin(); }

}  // namespace quellin::platform
