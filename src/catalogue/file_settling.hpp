#pragma once
// When a file's status may be taken for its content.
#include <cstdint>

#include "platform/file_status.hpp"

namespace quellin {

// A status taken at `now` of a file changed in the last moments may not show
// a change still to come within the file system's time resolution: such a
// status is not trusted to the index.
bool settledAt(const platform::FileStatus& status, platform::FileTime now);

// Whether a status first seen at `since` and still the same at `now` has
// stayed so for `settleNanoseconds`: a recording still being written is not
// taken until then.
bool settledFor(platform::FileTime since, platform::FileTime now, std::int64_t settleNanoseconds);

}  // namespace quellin
