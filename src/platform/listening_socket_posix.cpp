/*
 * Turns on address reuse for a socket ahead of its bind, and words errno codes through strerror.
 */
#include "platform/listening_socket.hpp"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace quellin::platform {

Result<void> prepareListeningSocket(NativeSocket socket) {
    int on = 1;
    if (::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) return fail(std::strerror(errno));
    return {};
}

std::string socketErrorMessage(int code) { return std::strerror(code); }

}  // namespace quellin::platform
