// Files are read in pieces, or looked at in pieces of a mapping; whatever
// falls across the pieces' borders, the record is the one the whole text
// gives, either way.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "calendar/time_zone_guard.hpp"
#include "catalogue/extraction.hpp"

namespace quellin {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t pieceBytes = 256 * 1024;  // the reader's piece size

class ChunkedReading : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("quellin-chunks-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // The record read from a file holding `content`, either way, must equal
    // the record of the text itself (with the size the file has).
    void expectSameAsWholeText(const std::string& content, const std::string& label) {
        const std::string name = (folder_ / "call.wav").string();
        std::ofstream(name, std::ios::binary | std::ios::trunc) << content;
        auto fromText = recordFromText(content, name);
        if (fromText) fromText->Size = static_cast<std::int64_t>(content.size());
        for (const ReadingWay way : {ReadingWay::Pieces, ReadingWay::Mapping}) {
            const std::string what = label + (way == ReadingWay::Pieces ? ", read" : ", mapped");
            ReadingCost cost;
            const auto fromFile = extractDataFromFile(name, name, way, &cost);
            EXPECT_EQ(cost.way, content.empty() ? ReadingWay::Pieces : way) << what;
            ASSERT_EQ(fromFile.has_value(), fromText.has_value()) << what;
            if (fromText) {
                EXPECT_EQ(encode(*fromFile), encode(*fromText)) << what;
            }
        }
    }

    static std::string encode(const Record& r) {
        return std::to_string(r.Timestamp) + "|" + r.Date + "|" + r.Time + "|" + r.Channel + "|" + r.Filename + "|" +
               r.CallerNumber + "|" + r.CalledNumber + "|" + r.CallType + "|" + r.Dir + "|" + std::to_string(r.Size) +
               "|" + std::to_string(r.Duration);
    }

    static std::string randomBytes(std::mt19937& generator, std::size_t size) {
        std::string bytes(size, '\0');
        std::uniform_int_distribution<int> byte(0, 255);
        for (char& c : bytes) c = static_cast<char>(byte(generator));
        return bytes;
    }

    testing::TimeZoneGuard zone{testing::tehranStandardTime};
    fs::path folder_;
};

const std::vector<std::string> metadata{
    "-Date : 1403\\05\\01\n", "-Time : 10:20:30\n", "-Duration : 75 s\n", "-Type : Incoming_Call\n",
    "-CID : 09120000000\n", "-Num : #2000\n",
    "\n2024/07/25 22:00:00|Info|ServerName:SRV1|Card:2|Channel:5\n",
    "\n2024/07/25 22:00:01|Number|NumberType:FSK_CID|Value:0912\n",
    "\n2024/07/25 22:00:02|CallWindow|Color:Blue\n",
    "\n2024/07/25 22:00:03|Number|NumberType:PRI_DID|Value:55\n",
    "\n2024/07/25 22:00:04|Number|NumberType:Forward|Value:3\n",
    "\n2024/07/25 22:01:30|Hangup|Reason:Normal\n",
};

TEST_F(ChunkedReading, MetadataAcrossPieceBordersIsFoundAsInTheWholeText) {
    // Each piece of metadata placed so that each of its bytes in turn is the
    // last one of a piece.
    for (const std::string& piece : metadata) {
        for (std::size_t split = 0; split <= piece.size(); ++split) {
            std::string content(pieceBytes - split, 'a');
            content += piece;
            content += std::string(1000, 'b');
            content += "\n2024/07/25 22:00:00|Info|Card:1\n";
            expectSameAsWholeText(content, piece + " split at " + std::to_string(split));
        }
    }
}

TEST_F(ChunkedReading, RandomFilesGiveTheRecordsOfTheirWholeTexts) {
    std::mt19937 generator(7);
    std::uniform_int_distribution<std::size_t> size(pieceBytes / 2, 3 * pieceBytes);
    std::uniform_int_distribution<std::size_t> pick(0, metadata.size() - 1);
    std::uniform_int_distribution<int> count(0, 8);
    std::uniform_int_distribution<int> near(-40, 40);
    for (int round = 0; round < 25; ++round) {
        std::string content = randomBytes(generator, size(generator));
        for (int i = count(generator); i > 0; --i) {
            // Near a border half of the time, anywhere otherwise.
            const std::size_t border = pieceBytes * std::uniform_int_distribution<std::size_t>(1, 2)(generator);
            std::size_t at = i % 2 == 0 ? border + near(generator) : std::uniform_int_distribution<std::size_t>(0, content.size())(generator);
            at = std::min(at, content.size());
            content.insert(at, metadata[pick(generator)]);
        }
        expectSameAsWholeText(content, "round " + std::to_string(round));
    }
}

TEST_F(ChunkedReading, LinesLongerThanAPieceAreReadAsWholeLines) {
    std::mt19937 generator(11);
    std::string noise = randomBytes(generator, 3 * pieceBytes);
    for (char& c : noise)
        if (c == '\n' || c == '|') c = 'x';
    const std::vector<std::string> lines{
        // one line of a few pieces, its time at the start
        "2024/07/25 22:00:00|Info|Card:2|Junk:" + noise + "|Channel:5\n",
        // two megabytes before the time: no valid time, but the line still acts
        noise + noise + "2024/07/25 22:00:00|Info|ServerName:S|Card:2|Channel:" + noise + "7\n",
        // over a megabyte of one value, which is cut
        "-CID : 1\n2024/07/25 22:00:00|Number|NumberType:Forward|Value:" + noise + noise + "\n",
        "2024/07/25 22:00:00|Info|Card:" + std::string(3 * pieceBytes, ' ') + "4" + std::string(5 * pieceBytes, ' ') + "\n",
    };
    for (const std::string& line : lines) expectSameAsWholeText("RIFF\n" + line, line.substr(0, 40));
}

}  // namespace
}  // namespace quellin
