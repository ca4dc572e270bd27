#pragma once
// A function of a library loaded with dlopen, by name (POSIX builds only).
#include <dlfcn.h>

#include <bit>

namespace quellin::platform {

// Sets `into` to `name` in `library`; false when the library lacks it.
template <typename Function>
bool findSymbol(void* library, const char* name, Function& into) {
    void* found = dlsym(library, name);
    into = std::bit_cast<Function>(found);
    return found != nullptr;
}

}  // namespace quellin::platform
