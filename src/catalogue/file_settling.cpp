#include "catalogue/file_settling.hpp"

namespace quellin {
namespace {

std::int64_t nanoseconds(platform::FileTime time) {
    return time.seconds * 1'000'000'000 + static_cast<std::int64_t>(time.nanoseconds);
}

}  // namespace

bool settledAt(const platform::FileStatus& status, platform::FileTime now) {
    // Times kept in whole seconds suggest a file system that keeps no finer
    // ones (FAT keeps two seconds); others are taken from a clock that ticks
    // every few milliseconds.
    const bool coarse = status.modified.nanoseconds == 0 && status.changed.nanoseconds == 0;
    const std::int64_t margin = coarse ? 3'000'000'000 : 100'000'000;
    const std::int64_t limit = nanoseconds(now) - margin;
    return nanoseconds(status.modified) < limit && nanoseconds(status.changed) < limit;
}

bool settledFor(platform::FileTime since, platform::FileTime now, std::int64_t settleNanoseconds) {
    return nanoseconds(now) - nanoseconds(since) >= settleNanoseconds;
}

}  // namespace quellin
