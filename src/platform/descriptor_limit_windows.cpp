#include "platform/descriptor_limit.hpp"

namespace quellin::platform {

// Sockets and file handles have no per-process limit to raise here.
void raiseDescriptorLimit() {}

}  // namespace quellin::platform
