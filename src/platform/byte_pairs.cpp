/*
 * Finds the first or last position where two neighbouring bytes match one of a set's patterns. The
 * searches that take a way refuse texts shorter than two bytes, replace a way that does not suit
 * the set, and pass the work on; the overloads without one use the widest way, worked out once.
 * The SSE2 and AVX2 searches compare two loads one byte apart and leave the remainder to the
 * bytewise loops. The AVX-512 searches look up each byte's roles and carry bits from block to
 * block instead.
 */
#include "platform/byte_pairs.hpp"

#include <cstdint>

// The same code on every operating system; only the processor decides.
#if defined(__x86_64__) || defined(_M_X64)
#include <immintrin.h>
// Tested again wherever the vector code is defined or named, so other processors compile only the
// bytewise searches.
#define QUELLIN_X86_VECTORS 1
#endif

namespace quellin::platform {
namespace {

constexpr std::size_t npos = std::string_view::npos;

// Positions [from, to) one byte at a time; pair p needs bytes p and p + 1.
std::size_t firstPairBytewise(std::string_view text, const BytePairSet& set, std::size_t from, std::size_t to) {
    // The callers pass at most text.size() - 1 as the end, which keeps text[p + 1] inside the
    // text: 5 bytes have the positions 0 to 3.
    for (std::size_t p = from; p < to; ++p)
        if (set.matches(static_cast<unsigned char>(text[p]), text[p + 1])) return p;
    return npos;
}

std::size_t lastPairBytewise(std::string_view text, const BytePairSet& set, std::size_t from, std::size_t to) {
    // p starts one past the range and is lowered before use, so the loop can stop at 0 without the
    // unsigned p wrapping around.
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

// For first bytes 0x30 to 0x39, low is 0x30 and span is 9: byte 0x35 gives offset 5, and min(5, 9)
// equals it, while 0x2F wraps to 0xFF, whose minimum with 9 differs. The minimum stands in for an
// unsigned comparison, which these instruction sets lack for bytes. Bit p of the mask is the pair
// at p and p + 1, so a block of 32 positions reads 33 bytes; the loops therefore count positions,
// not bytes, and a text of 32 bytes goes wholly to the bytewise loop.
QUELLIN_VECTOR_SEARCH(32, __m256i, "avx2", _mm256_set1_epi8, _mm256_loadu_si256, _mm256_sub_epi8, _mm256_min_epu8,
                      _mm256_cmpeq_epi8, _mm256_or_si256, _mm256_and_si256, _mm256_setzero_si256,
                      _mm256_movemask_epi8)
QUELLIN_VECTOR_SEARCH(16, __m128i, "sse2", _mm_set1_epi8, _mm_loadu_si128, _mm_sub_epi8, _mm_min_epu8,
                      _mm_cmpeq_epi8, _mm_or_si128, _mm_and_si128, _mm_setzero_si128, _mm_movemask_epi8)
#undef QUELLIN_VECTOR_SEARCH

// AVX-512 with byte permutes: one lookup in the set's 128-entry role table
// (a two-register permute) gives 64 bytes' roles at once, and the pairs come
// from the roles' bit masks shifted by one, carried across block edges. So a
// block costs one load and one lookup whatever the set, and no load straddles
// two blocks. Bytes above 0x7F would alias table entries and are masked out;
// sets that use such bytes are left to AVX2. (Byte permutes came with the
// processors that hardly lower their clocks for 512-bit work; older ones,
// which do, keep to AVX2.)
#define QUELLIN_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi")))

struct RoleTable {
    // low has the roles of bytes 0x00 to 0x3F, high those of 0x40 to 0x7F.
    __m512i low, high;
};

// Bit p of first[i] (second[i]): byte p of the block may be pattern i's
// first (second) byte.
struct RoleBits {
    std::uint64_t first[2];
    std::uint64_t second[2];
};

QUELLIN_AVX512 inline RoleTable roleTableOf(const BytePairSet& set) {
    // Two unaligned loads cover exactly the 128 entries, so the set may lie at any address.
    return {_mm512_loadu_si512(set.roles.data()), _mm512_loadu_si512(set.roles.data() + 64)};
}

// The roles of the block's bytes that `valid` selects.
template <int Patterns>
QUELLIN_AVX512 inline RoleBits roleBits(__m512i bytes, __mmask64 valid, const RoleTable& table) {
    // As signed numbers, the bytes 0x80 to 0xFF are negative and fail this comparison.
    const __mmask64 ascii = _mm512_cmpge_epi8_mask(bytes, _mm512_setzero_si512());  // top bit clear
    // Bits 0 to 5 of a byte pick the entry and bit 6 the register, while bit 7 is ignored: 0xAD
    // would read the entry of 0x2D. The mask gives such bytes no role, and likewise the bytes
    // outside `valid`, so the zero filling of a partial block cannot match a pattern that includes
    // byte 0.
    const __m512i roles = _mm512_maskz_permutex2var_epi8(valid & ascii, table.low, bytes, table.high);
    RoleBits bits{};
    for (int i = 0; i < Patterns; ++i) {
        // These masks must agree with the bits the set's constructor writes: for pattern 1 they
        // are 0x02 here and 0x20 below.
        bits.first[i] = _mm512_test_epi8_mask(roles, _mm512_set1_epi8(static_cast<char>(1 << i)));
        bits.second[i] = _mm512_test_epi8_mask(roles, _mm512_set1_epi8(static_cast<char>(0x10 << i)));
    }
    return bits;
}

inline std::uint64_t lowBits(std::size_t count) {
    // Shifting a 64-bit value by 64 is undefined, so a full block gets its own answer; a count of
    // 3 gives binary 111.
    return count >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
}
// Both functions need a nonzero argument, as the builtins are undefined for zero; the callers test
// for it. For binary 10100, lowest gives 2 and highest gives 4.
inline std::size_t lowest(std::uint64_t bits) { return static_cast<std::size_t>(__builtin_ctzll(bits)); }
inline std::size_t highest(std::uint64_t bits) { return 63 - static_cast<std::size_t>(__builtin_clzll(bits)); }

// Blocks from the start; the last one may be partial.
template <int Patterns>
QUELLIN_AVX512 std::size_t firstPair64(std::string_view text, const BytePairSet& set) {
    const RoleTable table = roleTableOf(set);
    const char* const data = text.data();
    const std::size_t size = text.size();
    std::uint64_t before[2] = {0, 0};  // the previous block's first-byte bits
    // A pair at position at - 1 (across the edge), else the block's first.
    const auto pairAt = [&](const RoleBits& bits, std::size_t at) -> std::size_t {
        std::uint64_t pairs = 0;
        bool acrossEdge = false;
        for (int i = 0; i < Patterns; ++i) {
            // The shift lines byte p + 1 up with byte p: first bits 0010 and second bits 0100 give
            // 0010, a pair at offset 1. Joining per pattern keeps one pattern's first byte from
            // pairing with the other's second.
            pairs |= bits.first[i] & (bits.second[i] >> 1);
            // Bit 63 of the previous block and bit 0 of this one are neighbours in the text. The
            // shift above cannot see that pair, because it moves a zero into bit 63.
            acrossEdge |= ((before[i] >> 63) & bits.second[i] & 1) != 0;
            // Overwritten only after its use above, so pairAt has to be called once for each
            // block, in ascending order.
            before[i] = bits.first[i];
        }
        // This position comes before all those in the block, so it wins over `pairs`. It cannot
        // wrap around at block 0, where `before` is still zero.
        if (acrossEdge) return at - 1;
        return pairs != 0 ? at + lowest(pairs) : npos;
    };
    std::size_t at = 0;
    for (; at + 64 <= size; at += 64) {
        const RoleBits bits = roleBits<Patterns>(_mm512_loadu_si512(data + at), ~__mmask64{0}, table);
        if (const std::size_t found = pairAt(bits, at); found != npos) return found;
    }
    // When the size is a multiple of 64 no block is left, and a first byte at the very end has no
    // follower.
    if (at == size) return npos;
    // For 70 bytes, at is 64 and the low 6 bits are set. The masked load does not fault on bytes
    // it leaves out, even if they lie on an unmapped page.
    const __mmask64 valid = lowBits(size - at);
    return pairAt(roleBits<Patterns>(_mm512_maskz_loadu_epi8(valid, data + at), valid, table), at);
}

// Blocks from the end; the first one may be partial.
template <int Patterns>
QUELLIN_AVX512 std::size_t lastPair64(std::string_view text, const BytePairSet& set) {
    const RoleTable table = roleTableOf(set);
    const char* const data = text.data();
    std::uint64_t after[2] = {0, 0};  // the next block's second-byte bits
    // Blocks are measured from the end, so only the one at the start of the text can be short: 70
    // bytes are read as 6 to 69, then 0 to 5.
    for (std::size_t end = text.size(); end > 0;) {
        const std::size_t count = end < 64 ? end : 64;
        const std::size_t at = end - count;
        const __mmask64 valid = lowBits(count);
        const __m512i bytes = count == 64 ? _mm512_loadu_si512(data + at) : _mm512_maskz_loadu_epi8(valid, data + at);
        const RoleBits bits = roleBits<Patterns>(bytes, valid, table);
        std::uint64_t pairs = 0;
        for (int i = 0; i < Patterns; ++i) {
            // Bit 0 of the block above is the byte that follows this block, so it belongs at
            // position count - 1: bit 63 in a full block, bit 5 when count is 6.
            pairs |= bits.first[i] & ((bits.second[i] >> 1) | ((after[i] & 1) << (count - 1)));
            after[i] = bits.second[i];
        }
        // The blocks run downwards, so the highest pair of the first block that has one is the
        // last in the text.
        if (pairs != 0) return at + highest(pairs);
        end = at;
    }
    return npos;
}

#undef QUELLIN_AVX512

bool hasAvx2() {
    // Asked at run time, because the target attributes let the vector code compile whatever
    // processor it will meet; running it without support would be an illegal instruction.
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported;
}

bool hasAvx512() {
    // The same three extensions as in the target attribute of the 64-byte searches; the
    // two-register byte permute needs avx512vbmi.
    static const bool supported = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                                  __builtin_cpu_supports("avx512vbmi");
    return supported;
}

#endif

// The way to use: the one asked for, or the next narrower one that suits the
// set.
PairSearch suitedWay(PairSearch way, const BytePairSet& set) {
    // The role table has no entries for bytes above 0x7F, so a lookup would miss their pairs. AVX2
    // needs no check here, since processors with AVX-512 have it too.
    if (way == PairSearch::Avx512 && !set.asciiOnly) return PairSearch::Avx2;
    return way;
}

PairSearch widestWay() {
#ifdef QUELLIN_X86_VECTORS
    // Tried from the widest down; SSE2 needs no test, as it is part of x86-64.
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
        // A search asked for one of these ways still runs, bytewise.
        default: return false;
#endif
    }
    return false;
}

// The processor must have the way that is passed: nothing here checks it, so ask
// pairSearchAvailable first.
std::size_t findFirstPair(std::string_view text, const BytePairSet& set, PairSearch way) {
    // This also keeps text.size() - 1 from wrapping around to a huge value for an empty text.
    if (text.size() < 2) return npos;
    switch (suitedWay(way, set)) {
#ifdef QUELLIN_X86_VECTORS
        // The pattern count becomes a template argument, which fixes the length of the loops over
        // patterns.
        case PairSearch::Avx512: return set.count == 1 ? firstPair64<1>(text, set) : firstPair64<2>(text, set);
        case PairSearch::Avx2: return firstPair32(text, set);
        case PairSearch::Sse2: return firstPair16(text, set);
#endif
        // Serves Bytewise, and the vector ways too where their cases are not compiled.
        default: return firstPairBytewise(text, set, 0, text.size() - 1);
    }
}

std::size_t findLastPair(std::string_view text, const BytePairSet& set, PairSearch way) {
    if (text.size() < 2) return npos;
    switch (suitedWay(way, set)) {
#ifdef QUELLIN_X86_VECTORS
        case PairSearch::Avx512: return set.count == 1 ? lastPair64<1>(text, set) : lastPair64<2>(text, set);
        case PairSearch::Avx2: return lastPair32(text, set);
        case PairSearch::Sse2: return lastPair16(text, set);
#endif
        default: return lastPairBytewise(text, set, 0, text.size() - 1);
    }
}

std::size_t findFirstPair(std::string_view text, const BytePairSet& set) {
    // Worked out on the first call and kept for the later ones.
    static const PairSearch widest = widestWay();
    return findFirstPair(text, set, widest);
}

std::size_t findLastPair(std::string_view text, const BytePairSet& set) {
    static const PairSearch widest = widestWay();
    return findLastPair(text, set, widest);
}

}  // namespace quellin::platform
