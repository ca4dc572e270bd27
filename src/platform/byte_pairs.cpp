#include "platform/byte_pairs.hpp"

#include <cstdint>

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

// AVX-512 with byte permutes: each byte's roles come from the set's two
// 128-entry tables (a two-register permute looks up 64 bytes at once), so a
// block of 64 positions costs two lookups and one test whatever the set.
// Two blocks go per step, which keeps both lookups' units busy. Bytes above
// 0x7F would alias table entries and are masked out of every match; sets
// that use such bytes are left to AVX2.
#define QUELLIN_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi")))

struct Roles {
    __m512i firstLow, firstHigh, secondLow, secondHigh;
};

QUELLIN_AVX512 inline Roles rolesOf(const BytePairSet& set) {
    return {_mm512_loadu_si512(set.firstRoles.data()), _mm512_loadu_si512(set.firstRoles.data() + 64),
            _mm512_loadu_si512(set.secondRoles.data()), _mm512_loadu_si512(set.secondRoles.data() + 64)};
}

// Positions p of the block whose bytes p and p + 1 form a pair.
QUELLIN_AVX512 inline std::uint64_t pairBits(__m512i first, __m512i second, const Roles& roles) {
    const __m512i asFirst = _mm512_permutex2var_epi8(roles.firstLow, first, roles.firstHigh);
    const __m512i asSecond = _mm512_permutex2var_epi8(roles.secondLow, second, roles.secondHigh);
    const __mmask64 ascii = ~_mm512_movepi8_mask(_mm512_or_si512(first, second));
    return _mm512_mask_test_epi8_mask(ascii, asFirst, asSecond);
}

QUELLIN_AVX512 inline std::uint64_t blockBits(const char* at, const Roles& roles) {
    return pairBits(_mm512_loadu_si512(at), _mm512_loadu_si512(at + 1), roles);
}

// The `count` (< 64) positions from `at`, reading no byte past them.
QUELLIN_AVX512 inline std::uint64_t partialBlockBits(const char* at, std::size_t count, const Roles& roles) {
    const __mmask64 valid = (std::uint64_t{1} << count) - 1;
    return pairBits(_mm512_maskz_loadu_epi8(valid, at), _mm512_maskz_loadu_epi8(valid, at + 1), roles) & valid;
}

inline std::size_t lowest(std::uint64_t bits) { return static_cast<std::size_t>(__builtin_ctzll(bits)); }
inline std::size_t highest(std::uint64_t bits) { return 63 - static_cast<std::size_t>(__builtin_clzll(bits)); }

QUELLIN_AVX512 std::size_t firstPair64(std::string_view text, const BytePairSet& set) {
    const Roles roles = rolesOf(set);
    const char* const data = text.data();
    const std::size_t positions = text.size() - 1;
    std::size_t at = 0;
    for (; at + 128 <= positions; at += 128) {
        const std::uint64_t low = blockBits(data + at, roles);
        const std::uint64_t high = blockBits(data + at + 64, roles);
        if ((low | high) != 0) return low != 0 ? at + lowest(low) : at + 64 + lowest(high);
    }
    if (at + 64 <= positions) {
        if (const std::uint64_t bits = blockBits(data + at, roles)) return at + lowest(bits);
        at += 64;
    }
    if (at == positions) return npos;
    const std::uint64_t bits = partialBlockBits(data + at, positions - at, roles);
    return bits != 0 ? at + lowest(bits) : npos;
}

QUELLIN_AVX512 std::size_t lastPair64(std::string_view text, const BytePairSet& set) {
    const Roles roles = rolesOf(set);
    const char* const data = text.data();
    std::size_t end = text.size() - 1;  // positions before this are left
    for (; end >= 128; end -= 128) {
        const std::uint64_t high = blockBits(data + end - 64, roles);
        const std::uint64_t low = blockBits(data + end - 128, roles);
        if ((low | high) != 0) return high != 0 ? end - 64 + highest(high) : end - 128 + highest(low);
    }
    if (end >= 64) {
        if (const std::uint64_t bits = blockBits(data + end - 64, roles)) return end - 64 + highest(bits);
        end -= 64;
    }
    if (end == 0) return npos;
    const std::uint64_t bits = partialBlockBits(data, end, roles);
    return bits != 0 ? highest(bits) : npos;
}

#undef QUELLIN_AVX512

bool hasAvx2() {
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported;
}

bool hasAvx512() {
    static const bool supported = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                                  __builtin_cpu_supports("avx512vbmi");
    return supported;
}

#endif

// The way to use: the one asked for, or the next narrower one that suits the
// set.
PairSearch suitedWay(PairSearch way, const BytePairSet& set) {
    if (way == PairSearch::Avx512 && !set.asciiOnly) return PairSearch::Avx2;
    return way;
}

PairSearch widestWay() {
#ifdef QUELLIN_X86_VECTORS
    if (hasAvx512()) return PairSearch::Avx512;
    if (hasAvx2()) return PairSearch::Avx2;
    return PairSearch::Sse2;
#else
    return PairSearch::Bytewise;
#endif
}

}  // namespace

bool pairSearchAvailable(PairSearch way) {
    switch (way) {
        case PairSearch::Bytewise: return true;
#ifdef QUELLIN_X86_VECTORS
        case PairSearch::Sse2: return true;
        case PairSearch::Avx2: return hasAvx2();
        case PairSearch::Avx512: return hasAvx512();
#else
        default: return false;
#endif
    }
    return false;
}

std::size_t findFirstPair(std::string_view text, const BytePairSet& set, PairSearch way) {
    if (text.size() < 2) return npos;
    switch (suitedWay(way, set)) {
#ifdef QUELLIN_X86_VECTORS
        case PairSearch::Avx512: return firstPair64(text, set);
        case PairSearch::Avx2: return firstPair32(text, set);
        case PairSearch::Sse2: return firstPair16(text, set);
#endif
        default: return firstPairBytewise(text, set, 0, text.size() - 1);
    }
}

std::size_t findLastPair(std::string_view text, const BytePairSet& set, PairSearch way) {
    if (text.size() < 2) return npos;
    switch (suitedWay(way, set)) {
#ifdef QUELLIN_X86_VECTORS
        case PairSearch::Avx512: return lastPair64(text, set);
        case PairSearch::Avx2: return lastPair32(text, set);
        case PairSearch::Sse2: return lastPair16(text, set);
#endif
        default: return lastPairBytewise(text, set, 0, text.size() - 1);
    }
}

std::size_t findFirstPair(std::string_view text, const BytePairSet& set) {
    static const PairSearch widest = widestWay();
    return findFirstPair(text, set, widest);
}

std::size_t findLastPair(std::string_view text, const BytePairSet& set) {
    static const PairSearch widest = widestWay();
    return findLastPair(text, set, widest);
}

}  // namespace quellin::platform
