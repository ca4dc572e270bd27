// The way to read recordings is chosen by timing the first files each way:
// the way that took less time per byte is kept, whatever the files' sizes.
#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>
#include <string>

#include "catalogue/reading_way.hpp"

namespace quellin {
namespace {

using std::chrono::nanoseconds;

TEST(ReadingWayChoice, AlternatesUntilEachWayIsTimedThenKeepsTheCheaperPerByte) {
    struct Case {
        const char* what;
        double piecesNsPerByte;
        double mappingNsPerByte;
        ReadingWay kept;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"copying dear", 0.30, 0.10, ReadingWay::Mapping},
             {"faults dear", 0.10, 0.65, ReadingWay::Pieces},
             {"alike", 0.20, 0.20, ReadingWay::Pieces},
         }) {
        ReadingWayChoice choice(3);
        for (int file = 0; file < 6; ++file) {
            EXPECT_FALSE(choice.chosen()) << c.what;
            const ReadingWay way = choice.next();
            EXPECT_EQ(way, file % 2 == 0 ? ReadingWay::Pieces : ReadingWay::Mapping) << c.what;
            // Sizes differ from file to file: time per byte decides, not time.
            const std::uint64_t bytes = 100'000 * static_cast<std::uint64_t>(1 + file);
            const double perByte = way == ReadingWay::Pieces ? c.piecesNsPerByte : c.mappingNsPerByte;
            // One file of each way was put aside by the scheduler meanwhile.
            const double slowdown = file < 2 ? 50.0 : 1.0;
            choice.timed(way, nanoseconds(static_cast<long long>(perByte * slowdown * static_cast<double>(bytes))), bytes);
        }
        EXPECT_EQ(choice.chosen(), c.kept) << c.what;
        for (int file = 0; file < 4; ++file) EXPECT_EQ(choice.next(), c.kept) << c.what;
    }
}

TEST(ReadingWayChoice, AForcedWayIsTakenThroughout) {
    for (const ReadingWay forced : {ReadingWay::Pieces, ReadingWay::Mapping}) {
        ReadingWayChoice choice(2, forced);
        for (int file = 0; file < 6; ++file) {
            EXPECT_EQ(choice.next(), forced);
            choice.timed(ReadingWay::Pieces, nanoseconds(forced == ReadingWay::Pieces ? 1000 : 1), 100);
        }
        EXPECT_EQ(choice.chosen(), forced);
    }
    EXPECT_EQ(readingWayNamed("pieces"), ReadingWay::Pieces);
    EXPECT_EQ(readingWayNamed("mapping"), ReadingWay::Mapping);
    for (const char* other : {"", "map", "Pieces", "mapping "}) EXPECT_EQ(readingWayNamed(other), std::nullopt) << other;
}

}  // namespace
}  // namespace quellin
