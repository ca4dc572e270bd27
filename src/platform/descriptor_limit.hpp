#pragma once
// Every open connection and every file being sent takes a descriptor; the
// usual soft limit (1,024) is far below what the system allows a process.

namespace quellin::platform {

// Raises the soft limit on open descriptors to the hard limit, where the
// system has such limits. Failure changes nothing and is not reported: the
// server caps its connections well below either limit.
void raiseDescriptorLimit();

}  // namespace quellin::platform
