#pragma once

namespace quellin::platform {

// Process-wide settings made once at start: UTF-8 console where the system
// needs telling, and no termination by a peer that closed its socket.
void prepareProcess();

}  // namespace quellin::platform
