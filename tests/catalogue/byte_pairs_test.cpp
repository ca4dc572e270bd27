// The vectorised two-byte search against a plain loop, on every length and
// alignment around the vector widths.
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

TEST(BytePairs, AgreeWithAPlainLoop) {
    const BytePairSet tagStarts{{{{'-', '-', {'D', 'T', 'C', 'N'}}}}, 1};
    const BytePairSet lineMarks{{{{'|', '|', {'I', 'N', 'C', 'C'}}, {'0', '9', {'/', '/', '/', '/'}}}}, 2};
    // Few letters, so that pairs and near misses ('-' then 'x', '/' then a
    // digit, bytes just outside the digit range) come often.
    const std::string alphabet = "-DTCN|I/09:x\n\xff\x80";
    std::mt19937 generator(99);
    std::uniform_int_distribution<std::size_t> letter(0, alphabet.size() - 1);
    std::uniform_int_distribution<std::size_t> length(0, 140);
    std::string storage(200, '\0');
    for (int round = 0; round < 20000; ++round) {
        const std::size_t offset = round % 33;  // every alignment
        const std::size_t size = std::min(length(generator), storage.size() - offset);
        // Mostly one letter, so that half the texts hold no pair at all.
        const bool sparse = round % 2 == 0;
        for (std::size_t i = 0; i < size; ++i)
            storage[offset + i] = sparse && letter(generator) > 2 ? 'x' : alphabet[letter(generator)];
        const std::string_view text(storage.data() + offset, size);
        for (const BytePairSet* set : {&tagStarts, &lineMarks}) {
            ASSERT_EQ(findFirstPair(text, *set), firstByLoop(text, *set)) << ::testing::PrintToString(std::string(text));
            ASSERT_EQ(findLastPair(text, *set), lastByLoop(text, *set)) << ::testing::PrintToString(std::string(text));
        }
    }
}

TEST(BytePairs, RangesAreUnsigned) {
    // A first byte above 0x7F is not below '0' for the range check.
    const BytePairSet digits{{{{'0', '9', {'/', '/', '/', '/'}}}}, 1};
    std::string text(64, '\xb0');
    text += "\xb0/5/";
    EXPECT_EQ(findFirstPair(text, digits), 66u);
    EXPECT_EQ(findLastPair(text, digits), 66u);
}

}  // namespace
}  // namespace quellin::platform
