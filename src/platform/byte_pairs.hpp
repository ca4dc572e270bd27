#pragma once
// Searches for two-byte patterns (a first byte in a range, then one of a few
// bytes) at memory speed: with AVX-512 (byte permutes), AVX2 or SSE2 where the
// processor has them, a byte at a time elsewhere. Text searches that would
// stop at every frequent byte (a '-' in random data) stop only where the pair
// occurs.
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
    // Bit i (bit 4 + i) of roles[b]: byte b may be pattern i's first (second)
    // byte; filled once, for the searches that look bytes up instead of
    // comparing them. Only bytes below 0x80 have entries.
    std::array<unsigned char, 128> roles{};
    bool asciiOnly = true;  // no pattern uses a byte above 0x7F

    constexpr BytePairSet(const std::array<BytePair, 2>& patterns, int patternCount)
        : pairs(patterns), count(patternCount) {
        for (int i = 0; i < count; ++i) {
            const BytePair& pair = pairs[static_cast<std::size_t>(i)];
            const auto bit = static_cast<unsigned char>(1u << i);
            for (unsigned b = pair.firstLow; b <= pair.firstHigh; ++b) {
                if (b > 0x7F) asciiOnly = false;
                else roles[b] |= bit;
            }
            for (const char candidate : pair.seconds) {
                const auto b = static_cast<unsigned char>(candidate);
                if (b > 0x7F) asciiOnly = false;
                else roles[b] |= static_cast<unsigned char>(bit << 4);
            }
        }
    }

    constexpr bool matches(unsigned char first, char second) const {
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
// `text`, or std::string_view::npos, by the widest way the processor offers.
std::size_t findFirstPair(std::string_view text, const BytePairSet& set);
std::size_t findLastPair(std::string_view text, const BytePairSet& set);

// The ways of searching, so that each can be checked on a processor that has
// it. (A way that does not suit a set, such as AVX-512 for bytes above 0x7F,
// hands the search to the next narrower one.)
enum class PairSearch { Bytewise, Sse2, Avx2, Avx512 };
bool pairSearchAvailable(PairSearch way);
std::size_t findFirstPair(std::string_view text, const BytePairSet& set, PairSearch way);
std::size_t findLastPair(std::string_view text, const BytePairSet& set, PairSearch way);

}  // namespace quellin::platform
