#include "platform/console_window.hpp"

namespace quellin::platform {

// A terminal outlives the programs started in it.
void holdConsoleBeforeExit() {}

}  // namespace quellin::platform
