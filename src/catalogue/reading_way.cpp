/*
 * Settles which of two ways of reading files a process keeps, by timing both. Until then next()
 * hands them out in turn, and timed() gathers nanoseconds per byte under a mutex. Once both have
 * enough samples, the way with the lower median goes into an atomic that next() and chosen() read
 * without the lock.
 */
#include "catalogue/reading_way.hpp"

#include <algorithm>
#include <cstdlib>

namespace quellin {
namespace {

// The median resists the odd file whose thread was put aside meanwhile.
double median(std::vector<double> values) {
    // Works on a copy, since nth_element reorders it. An even count gives the upper middle: of 12
    // values, the seventh smallest.
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
    return values[values.size() / 2];
}

}  // namespace

ReadingWayChoice::ReadingWayChoice(std::size_t trialsEach, std::optional<ReadingWay> forced)
    : trialsEach_(std::max<std::size_t>(trialsEach, 1)) {
    // At least one trial each means median() never gets an empty vector. With a forced way,
    // timed() drops every sample.
    if (forced) chosen_.store(static_cast<int>(*forced));
}

ReadingWay ReadingWayChoice::next() {
    if (const int way = chosen_.load(std::memory_order_acquire); way != undecided) return static_cast<ReadingWay>(way);
    return turns_.fetch_add(1, std::memory_order_relaxed) % 2 == 0 ? ReadingWay::Pieces : ReadingWay::Mapping;
}

void ReadingWayChoice::timed(ReadingWay way, std::chrono::nanoseconds spent, std::uint64_t bytes) {
    if (bytes == 0 || chosen_.load(std::memory_order_acquire) != undecided) return;
    std::lock_guard lock(mutex_);
    auto& samples = nanosecondsPerByte_[static_cast<int>(way)];
    samples.push_back(static_cast<double>(spent.count()) / static_cast<double>(bytes));
    const auto& pieces = nanosecondsPerByte_[static_cast<int>(ReadingWay::Pieces)];
    const auto& mapping = nanosecondsPerByte_[static_cast<int>(ReadingWay::Mapping)];
    if (pieces.size() < trialsEach_ || mapping.size() < trialsEach_) return;
    // A tie goes to Pieces.
    const ReadingWay faster = median(mapping) < median(pieces) ? ReadingWay::Mapping : ReadingWay::Pieces;
    chosen_.store(static_cast<int>(faster), std::memory_order_release);
}

std::optional<ReadingWay> ReadingWayChoice::chosen() const {
    const int way = chosen_.load(std::memory_order_acquire);
    return way == undecided ? std::nullopt : std::optional(static_cast<ReadingWay>(way));
}

std::optional<ReadingWay> readingWayNamed(std::string_view name) {
    if (name == "pieces") return ReadingWay::Pieces;
    if (name == "mapping") return ReadingWay::Mapping;
    return std::nullopt;
}

ReadingWayChoice& processReadingWay() {
    // Built on the first call, so later changes to the environment have no effect; an unknown name
    // leaves the choice to the timings.
    static ReadingWayChoice choice(12, [] {
        const char* named = std::getenv("QUELLIN_READING");
        return named ? readingWayNamed(named) : std::nullopt;
    }());
    return choice;
}

}  // namespace quellin
