#pragma once
// What differs between systems when a socket takes a port to listen on.
#include <string>

#include "common/error.hpp"
#include "platform/native_socket.hpp"

namespace quellin::platform {

// Set before binding. Elsewhere: a port whose old connections linger in
// TIME_WAIT may be taken again at once (SO_REUSEADDR). On Windows that option
// would let us bind over a socket that is listening there, so the port is
// claimed exclusively instead and a taken port is reported as in use.
Result<void> prepareListeningSocket(NativeSocket socket);

// The message for a socket call's system error code. On Windows the text for
// an address in use is the system's English one whatever the display
// language, because callers recognise that condition by its words.
std::string socketErrorMessage(int code);

}  // namespace quellin::platform
