#include "platform/process_setup.hpp"

#include <csignal>

namespace quellin::platform {

void prepareProcess() {
    // A client that closes its connection mid-body must not end the process.
    std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace quellin::platform
