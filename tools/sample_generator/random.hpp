#pragma once
// A small seeded generator (splitmix64): the same seed gives the same folder
// on every machine, which std::uniform_int_distribution does not promise.
#include <cstdint>
#include <string>
#include <string_view>

namespace quellin::sample {

class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Uniform in [low, high].
    std::int64_t between(std::int64_t low, std::int64_t high) {
        return low + static_cast<std::int64_t>(next() % static_cast<std::uint64_t>(high - low + 1));
    }
    bool chance(int percent) { return between(0, 99) < percent; }
    std::string digits(int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += static_cast<char>('0' + between(0, 9));
        return text;
    }
    template <class T, std::size_t N>
    const T& pick(const T (&items)[N]) {
        return items[between(0, N - 1)];
    }

private:
    std::uint64_t state_;
};

}  // namespace quellin::sample
