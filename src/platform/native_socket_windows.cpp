/*
 * Clears the socket handle's inherit flag, so CreateProcess does not hand it to children.
 */
#include "platform/native_socket.hpp"

#include <winsock2.h>
#include <windows.h>

namespace quellin::platform {

void keepFromChildProcesses(NativeSocket socket) {
    SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0);
}

}  // namespace quellin::platform
