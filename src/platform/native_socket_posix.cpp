/*
 * Adds the close-on-exec flag to a socket's descriptor flags, keeping those already set.
 */
#include "platform/native_socket.hpp"

#include <fcntl.h>

namespace quellin::platform {

void keepFromChildProcesses(NativeSocket socket) {
    int flags = ::fcntl(socket, F_GETFD);
    if (flags >= 0) ::fcntl(socket, F_SETFD, flags | FD_CLOEXEC);
}

}  // namespace quellin::platform
