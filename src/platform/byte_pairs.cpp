#include "platform/byte_pairs.hpp"

// The same code on every operating system; only the processor decides.
#if defined(__x86_64__) || defined(_M_X64)
#include <immintrin.h>
#define QUELLIN_X86_VECTORS 1
#endif

namespace quellin::platform {
namespace {

constexpr std::size_t npos = std::string_view::npos;

// Positions [from, to) one byte at a time; pair p needs bytes p and p + 1.
std::size_t firstPairBytewise(std::string_view text, const BytePairSet& set, std::size_t from, std::size_t to) {
    for (std::size_t p = from; p < to; ++p)
        if (set.matches(static_cast<unsigned char>(text[p]), text[p + 1])) return p;
    return npos;
}

std::size_t lastPairBytewise(std::string_view text, const BytePairSet& set, std::size_t from, std::size_t to) {
    for (std::size_t p = to; p > from;) {
        --p;
        if (set.matches(static_cast<unsigned char>(text[p]), text[p + 1])) return p;
    }
    return npos;
}

#ifdef QUELLIN_X86_VECTORS

// The patterns are spread over vector lanes once per search. A first byte is
// in range when (byte - low), as an unsigned byte, is at most the span.
#define QUELLIN_VECTOR_SEARCH(Width, Vector, isa, set1, loadu, sub, min, cmpeq, orv, andv, zero, movemask)  \
    struct Lanes##Width {                                                                                      \
        Vector low[2], span[2], seconds[2][4];                                                                 \
        int count;                                                                                             \
    };                                                                                                         \
    __attribute__((target(isa), always_inline)) inline Lanes##Width lanes##Width(const BytePairSet& set) { \
        Lanes##Width lanes{};                                                                                 \
        lanes.count = set.count;                                                                               \
        for (int i = 0; i < set.count; ++i) {                                                                  \
            const BytePair& pair = set.pairs[static_cast<std::size_t>(i)];                                     \
            lanes.low[i] = set1(static_cast<char>(pair.firstLow));                                             \
            lanes.span[i] = set1(static_cast<char>(pair.firstHigh - pair.firstLow));                           \
            for (std::size_t s = 0; s < 4; ++s) lanes.seconds[i][s] = set1(pair.seconds[s]);                  \
        }                                                                                                      \
        return lanes;                                                                                          \
    }                                                                                                          \
    __attribute__((target(isa), always_inline)) inline unsigned mask##Width(const char* at,                 \
                                                                               const Lanes##Width& lanes) {   \
        const Vector first = loadu(reinterpret_cast<const Vector*>(at));                                       \
        const Vector second = loadu(reinterpret_cast<const Vector*>(at + 1));                                  \
        Vector found = zero();                                                                                 \
        for (int i = 0; i < lanes.count; ++i) {                                                                \
            const Vector offset = sub(first, lanes.low[i]);                                                    \
            const Vector firstOk = cmpeq(min(offset, lanes.span[i]), offset);                                  \
            const Vector secondOk = orv(orv(cmpeq(second, lanes.seconds[i][0]), cmpeq(second, lanes.seconds[i][1])), \
                                        orv(cmpeq(second, lanes.seconds[i][2]), cmpeq(second, lanes.seconds[i][3]))); \
            found = orv(found, andv(firstOk, secondOk));                                                       \
        }                                                                                                      \
        return static_cast<unsigned>(movemask(found));                                                         \
    }                                                                                                          \
    __attribute__((target(isa))) std::size_t firstPair##Width(std::string_view text, const BytePairSet& set) { \
        const Lanes##Width lanes = lanes##Width(set);                                                         \
        const std::size_t positions = text.size() - 1;                                                         \
        std::size_t at = 0;                                                                                    \
        for (; at + Width <= positions; at += Width)                                                           \
            if (const unsigned bits = mask##Width(text.data() + at, lanes))                                    \
                return at + static_cast<std::size_t>(__builtin_ctz(bits));                                     \
        return firstPairBytewise(text, set, at, positions);                                                    \
    }                                                                                                          \
    __attribute__((target(isa))) std::size_t lastPair##Width(std::string_view text, const BytePairSet& set) { \
        const Lanes##Width lanes = lanes##Width(set);                                                         \
        std::size_t end = text.size() - 1;                                                                     \
        for (; end >= Width; end -= Width)                                                                     \
            if (const unsigned bits = mask##Width(text.data() + end - Width, lanes))                           \
                return end - Width + (31 - static_cast<std::size_t>(__builtin_clz(bits)));                     \
        return lastPairBytewise(text, set, 0, end);                                                            \
    }

QUELLIN_VECTOR_SEARCH(32, __m256i, "avx2", _mm256_set1_epi8, _mm256_loadu_si256, _mm256_sub_epi8, _mm256_min_epu8,
                      _mm256_cmpeq_epi8, _mm256_or_si256, _mm256_and_si256, _mm256_setzero_si256,
                      _mm256_movemask_epi8)
QUELLIN_VECTOR_SEARCH(16, __m128i, "sse2", _mm_set1_epi8, _mm_loadu_si128, _mm_sub_epi8, _mm_min_epu8,
                      _mm_cmpeq_epi8, _mm_or_si128, _mm_and_si128, _mm_setzero_si128, _mm_movemask_epi8)
#undef QUELLIN_VECTOR_SEARCH

bool hasAvx2() {
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported;
}

#endif

}  // namespace

std::size_t findFirstPair(std::string_view text, const BytePairSet& set) {
    if (text.size() < 2) return npos;
#ifdef QUELLIN_X86_VECTORS
    if (hasAvx2()) return firstPair32(text, set);
    return firstPair16(text, set);
#else
    return firstPairBytewise(text, set, 0, text.size() - 1);
#endif
}

std::size_t findLastPair(std::string_view text, const BytePairSet& set) {
    if (text.size() < 2) return npos;
#ifdef QUELLIN_X86_VECTORS
    if (hasAvx2()) return lastPair32(text, set);
    return lastPair16(text, set);
#else
    return lastPairBytewise(text, set, 0, text.size() - 1);
#endif
}

}  // namespace quellin::platform
