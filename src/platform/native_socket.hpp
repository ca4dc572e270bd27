#pragma once
// The operating system's handle of a connected or listening socket, as the
// networking library hands it out.
#include <cstdint>

namespace quellin::platform {

#if defined(_WIN32)
using NativeSocket = std::uintptr_t;  // SOCKET
#else
using NativeSocket = int;
#endif

// Keeps the socket out of programs this process starts (the browser launcher
// and whatever it starts), which would otherwise hold the port open.
void keepFromChildProcesses(NativeSocket socket);

}  // namespace quellin::platform
