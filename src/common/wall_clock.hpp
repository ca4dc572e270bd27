#pragma once
// The one reading of the wall clock: Unix time, for dates shown to the user
// and sent in answers, and for version numbers that differ between runs.
#include <chrono>
#include <cstdint>

namespace quellin {

inline std::int64_t wallClockMilliseconds() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

inline std::int64_t wallClockSeconds() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::seconds>(now).count();
}

}  // namespace quellin
