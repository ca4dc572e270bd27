#include "platform/listening_socket.hpp"

#include <winsock2.h>

#include "platform/windows_text.hpp"

namespace quellin::platform {

Result<void> prepareListeningSocket(NativeSocket socket) {
    BOOL on = TRUE;
    if (::setsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on),
                     sizeof on) != 0) {
        return fail(socketErrorMessage(WSAGetLastError()));
    }
    return {};
}

// Localised systems word it in their language, and some compatibility
// layers have no text for it at all.
std::string socketErrorMessage(int code) {
    if (code == WSAEADDRINUSE) {
        return "Only one usage of each socket address (protocol/network address/port) is normally permitted.";
    }
    return systemMessage(static_cast<unsigned long>(code));
}

}  // namespace quellin::platform
