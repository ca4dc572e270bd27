#pragma once
// Searches for two-byte patterns (a first byte in a range, then one of a few
// bytes) at memory speed: with AVX2 or SSE2 where the processor has them, a
// byte at a time elsewhere. Text searches that would stop at every frequent
// byte (a '-' in random data) stop only where the pair occurs.
#include <array>
#include <cstddef>
#include <string_view>

namespace quellin::platform {

struct BytePair {
    unsigned char firstLow;   // the first byte lies in firstLow..firstHigh
    unsigned char firstHigh;
    std::array<char, 4> seconds;  // the second byte is one of these (repeat one to use fewer)
};

// One or two patterns, searched for at once.
struct BytePairSet {
    std::array<BytePair, 2> pairs;
    int count = 1;

    bool matches(unsigned char first, char second) const {
        for (int i = 0; i < count; ++i) {
            const BytePair& pair = pairs[static_cast<std::size_t>(i)];
            if (first < pair.firstLow || first > pair.firstHigh) continue;
            for (const char candidate : pair.seconds)
                if (second == candidate) return true;
        }
        return false;
    }
};

// The offset of the first (last) place where a pattern's two bytes stand in
// `text`, or std::string_view::npos.
std::size_t findFirstPair(std::string_view text, const BytePairSet& set);
std::size_t findLastPair(std::string_view text, const BytePairSet& set);

}  // namespace quellin::platform
