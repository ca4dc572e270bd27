// The vectorised two-byte searches against a plain loop, on every length and
// alignment around the vector widths, each way the processor offers.
#include "platform/byte_pairs.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace quellin::platform {
namespace {

constexpr std::size_t npos = std::string_view::npos;

std::size_t firstByLoop(std::string_view text, const BytePairSet& set) {
    for (std::size_t p = 0; p + 1 < text.size(); ++p)
        if (set.matches(static_cast<unsigned char>(text[p]), text[p + 1])) return p;
    return npos;
}

std::size_t lastByLoop(std::string_view text, const BytePairSet& set) {
    for (std::size_t p = text.size(); p-- > 1;)
        if (set.matches(static_cast<unsigned char>(text[p - 1]), text[p])) return p - 1;
    return npos;
}

constexpr PairSearch allWays[] = {PairSearch::Bytewise, PairSearch::Sse2, PairSearch::Avx2, PairSearch::Avx512};

TEST(BytePairs, AgreeWithAPlainLoop) {
    const BytePairSet tagStarts{{{{'-', '-', {'D', 'T', 'C', 'N'}}}}, 1};
    const BytePairSet lineMarks{{{{'|', '|', {'I', 'N', 'C', 'C'}}, {'0', '9', {'/', '/', '/', '/'}}}}, 2};
    // Bytes above 0x7F in a pattern, which the table lookups cannot hold.
    const BytePairSet highBytes{{{{0x80, 0xFF, {'-', '\xff', '|', '|'}}}}, 1};
    // Few letters, so that pairs and near misses ('-' then 'x', '/' then a
    // digit, bytes just outside the digit range, bytes that differ from '-',
    // 'D', '0' or '/' only in their top bit) come often.
    const std::string alphabet = "-DTCN|I/09:x\n\xff\x80\xad\xc4\xb0\xaf";
    std::mt19937 generator(99);
    std::uniform_int_distribution<std::size_t> letter(0, alphabet.size() - 1);
    std::uniform_int_distribution<std::size_t> length(0, 300);
    std::string storage(360, '\0');
    for (int round = 0; round < 20000; ++round) {
        const std::size_t offset = round % 65;  // every alignment
        const std::size_t size = std::min(length(generator), storage.size() - offset);
        // Mostly one letter, so that half the texts hold no pair at all.
        const bool sparse = round % 2 == 0;
        for (std::size_t i = 0; i < size; ++i)
            storage[offset + i] = sparse && letter(generator) > 2 ? 'x' : alphabet[letter(generator)];
        const std::string_view text(storage.data() + offset, size);
        for (const BytePairSet* set : {&tagStarts, &lineMarks, &highBytes}) {
            const std::size_t first = firstByLoop(text, *set);
            const std::size_t last = lastByLoop(text, *set);
            for (const PairSearch way : allWays) {
                if (!pairSearchAvailable(way)) continue;
                ASSERT_EQ(findFirstPair(text, *set, way), first)
                    << static_cast<int>(way) << " " << ::testing::PrintToString(std::string(text));
                ASSERT_EQ(findLastPair(text, *set, way), last)
                    << static_cast<int>(way) << " " << ::testing::PrintToString(std::string(text));
            }
            ASSERT_EQ(findFirstPair(text, *set), first);
            ASSERT_EQ(findLastPair(text, *set), last);
        }
    }
}

TEST(BytePairs, RangesAreUnsigned) {
    // A first byte above 0x7F is not below '0' for the range check.
    const BytePairSet digits{{{{'0', '9', {'/', '/', '/', '/'}}}}, 1};
    std::string text(64, '\xb0');
    text += "\xb0/5/";
    for (const PairSearch way : allWays) {
        if (!pairSearchAvailable(way)) continue;
        EXPECT_EQ(findFirstPair(text, digits, way), 66u) << static_cast<int>(way);
        EXPECT_EQ(findLastPair(text, digits, way), 66u) << static_cast<int>(way);
    }
}

}  // namespace
}  // namespace quellin::platform
