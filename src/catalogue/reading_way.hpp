#pragma once
// Two ways to get a recording's bytes: read in pieces into a buffer (the
// kernel copies them) or mapped (the page tables point at the page cache).
// Which costs less depends on the machine: copying where page faults are
// dear (13 µs a fault on one virtual machine), mapping where they are cheap
// and the copy is what costs. So the first files of a run are taken each way
// in turn and timed, and the rest go the way that took less time per byte.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace quellin {

enum class ReadingWay : std::uint8_t { Pieces, Mapping };

class ReadingWayChoice {
public:
    // `trialsEach` files are timed each way before the choice; `forced`
    // takes one way throughout.
    explicit ReadingWayChoice(std::size_t trialsEach = 12, std::optional<ReadingWay> forced = {});

    // The way to read the next file.
    ReadingWay next();
    // A file read `way` took `spent` for `bytes` bytes looked at.
    void timed(ReadingWay way, std::chrono::nanoseconds spent, std::uint64_t bytes);
    // The way kept, once chosen.
    std::optional<ReadingWay> chosen() const;

private:
    static constexpr int undecided = -1;
    std::size_t trialsEach_;
    std::atomic<int> chosen_{undecided};
    std::atomic<std::uint64_t> turns_{0};
    std::mutex mutex_;
    std::vector<double> nanosecondsPerByte_[2];
};

// "pieces" or "mapping" (QUELLIN_READING, for benchmarks); nothing otherwise.
std::optional<ReadingWay> readingWayNamed(std::string_view name);

// The choice of this process, forced by QUELLIN_READING when it names a way.
ReadingWayChoice& processReadingWay();

}  // namespace quellin
