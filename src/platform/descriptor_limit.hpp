#pragma once
// Every open connection and every file being sent takes a descriptor; the
// usual soft limit (1,024) is far below what the system allows a process.
#include <cstdint>
#include <optional>

namespace quellin::platform {

// Raises the soft limit on open descriptors to the hard limit, where the
// system has such limits, and returns the limit then in force: none when
// the system sets no such limit or it is unlimited. A failure to raise it
// is not reported; the limit as it stands is returned.
std::optional<std::uint64_t> raiseDescriptorLimit();

}  // namespace quellin::platform
