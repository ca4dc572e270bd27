/*
 * Raises the process's soft limit on descriptors to its hard limit and reports the result.
 */
#include "platform/descriptor_limit.hpp"

#include <sys/resource.h>

namespace quellin::platform {

std::optional<std::uint64_t> raiseDescriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return std::nullopt;
    if (limit.rlim_cur != limit.rlim_max) {
        // The copy carries rlim_max over unchanged, since setrlimit sets both values.
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    if (limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
    return static_cast<std::uint64_t>(limit.rlim_cur);
}

}  // namespace quellin::platform
