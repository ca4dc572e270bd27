#include "platform/process_setup.hpp"

#include <csignal>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quellin::platform {

void prepareProcess() {
    // A client that closes its connection mid-body must not end the process.
    std::signal(SIGPIPE, SIG_IGN);
#if defined(__GLIBC__)
    // Large blocks (an answer of tens of megabytes made for one request, a
    // record list replaced) are mapped and given back when freed. Left to
    // itself, glibc raises this bound to the largest block freed, after which
    // such blocks come from the heap and stay resident once freed.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}

}  // namespace quellin::platform
