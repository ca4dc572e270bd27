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

// One bit per position of the block at `at`: where a pattern starts.
__attribute__((target("avx2"))) unsigned pairMask32(const char* at, const BytePairSet& set) {
    const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
    __m256i found = _mm256_setzero_si256();
    for (int i = 0; i < set.count; ++i) {
        const BytePair& pair = set.pairs[static_cast<std::size_t>(i)];
        __m256i firstOk;
        if (pair.firstLow == pair.firstHigh) {
            firstOk = _mm256_cmpeq_epi8(first, _mm256_set1_epi8(static_cast<char>(pair.firstLow)));
        } else {
            const __m256i offset = _mm256_sub_epi8(first, _mm256_set1_epi8(static_cast<char>(pair.firstLow)));
            const __m256i span = _mm256_set1_epi8(static_cast<char>(pair.firstHigh - pair.firstLow));
            firstOk = _mm256_cmpeq_epi8(_mm256_min_epu8(offset, span), offset);
        }
        __m256i secondOk = _mm256_cmpeq_epi8(second, _mm256_set1_epi8(pair.seconds[0]));
        for (std::size_t s = 1; s < pair.seconds.size(); ++s)
            secondOk = _mm256_or_si256(secondOk, _mm256_cmpeq_epi8(second, _mm256_set1_epi8(pair.seconds[s])));
        found = _mm256_or_si256(found, _mm256_and_si256(firstOk, secondOk));
    }
    return static_cast<unsigned>(_mm256_movemask_epi8(found));
}

unsigned pairMask16(const char* at, const BytePairSet& set) {
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
    __m128i found = _mm_setzero_si128();
    for (int i = 0; i < set.count; ++i) {
        const BytePair& pair = set.pairs[static_cast<std::size_t>(i)];
        __m128i firstOk;
        if (pair.firstLow == pair.firstHigh) {
            firstOk = _mm_cmpeq_epi8(first, _mm_set1_epi8(static_cast<char>(pair.firstLow)));
        } else {
            const __m128i offset = _mm_sub_epi8(first, _mm_set1_epi8(static_cast<char>(pair.firstLow)));
            const __m128i span = _mm_set1_epi8(static_cast<char>(pair.firstHigh - pair.firstLow));
            firstOk = _mm_cmpeq_epi8(_mm_min_epu8(offset, span), offset);
        }
        __m128i secondOk = _mm_cmpeq_epi8(second, _mm_set1_epi8(pair.seconds[0]));
        for (std::size_t s = 1; s < pair.seconds.size(); ++s)
            secondOk = _mm_or_si128(secondOk, _mm_cmpeq_epi8(second, _mm_set1_epi8(pair.seconds[s])));
        found = _mm_or_si128(found, _mm_and_si128(firstOk, secondOk));
    }
    return static_cast<unsigned>(_mm_movemask_epi8(found));
}

template <std::size_t Width, unsigned (*mask)(const char*, const BytePairSet&)>
std::size_t firstPairVector(std::string_view text, const BytePairSet& set) {
    const std::size_t positions = text.size() - 1;
    std::size_t at = 0;
    for (; at + Width <= positions; at += Width)
        if (const unsigned bits = mask(text.data() + at, set)) return at + static_cast<std::size_t>(__builtin_ctz(bits));
    return firstPairBytewise(text, set, at, positions);
}

template <std::size_t Width, unsigned (*mask)(const char*, const BytePairSet&)>
std::size_t lastPairVector(std::string_view text, const BytePairSet& set) {
    std::size_t end = text.size() - 1;
    for (; end >= Width; end -= Width)
        if (const unsigned bits = mask(text.data() + end - Width, set))
            return end - Width + (31 - static_cast<std::size_t>(__builtin_clz(bits)));
    return lastPairBytewise(text, set, 0, end);
}

bool hasAvx2() {
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported;
}

#endif

}  // namespace

std::size_t findFirstPair(std::string_view text, const BytePairSet& set) {
    if (text.size() < 2) return npos;
#ifdef QUELLIN_X86_VECTORS
    if (hasAvx2()) return firstPairVector<32, pairMask32>(text, set);
    return firstPairVector<16, pairMask16>(text, set);
#else
    return firstPairBytewise(text, set, 0, text.size() - 1);
#endif
}

std::size_t findLastPair(std::string_view text, const BytePairSet& set) {
    if (text.size() < 2) return npos;
#ifdef QUELLIN_X86_VECTORS
    if (hasAvx2()) return lastPairVector<32, pairMask32>(text, set);
    return lastPairVector<16, pairMask16>(text, set);
#else
    return lastPairBytewise(text, set, 0, text.size() - 1);
#endif
}

}  // namespace quellin::platform
