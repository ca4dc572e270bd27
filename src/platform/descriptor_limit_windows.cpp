#include "platform/descriptor_limit.hpp"

namespace quellin::platform {

// Sockets and file handles have no per-process limit to raise here.
std::optional<std::uint64_t> raiseDescriptorLimit() { return std::nullopt; }

}  // namespace quellin::platform
