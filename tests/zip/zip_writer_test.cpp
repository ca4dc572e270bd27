/*
 * Checks the ZIP writer's checksum, its archives and its refusals. The fixture writes members to
 * out.zip in the temporary working folder, lays their expected bytes beside it, and has unzip and
 * a Python script read the archive back, so both programs must be installed. One test uses the
 * default limits and another lowers them to bring out the ZIP64 records, while the last drives a
 * writer directly through calls made out of turn.
 */
#include "zip/zip_writer.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "support/in_temporary_folder.hpp"

namespace quellin::zip {
namespace {

TEST(Crc32, MatchesTheCheckValueWhateverThePieces) {
    const std::string text = "123456789";
    Crc32 whole;
    whole.add(text);
    EXPECT_EQ(whole.value(), 0xCBF43926u);

    std::mt19937 random(7);
    std::string bytes(100'000, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    Crc32 once;
    once.add(bytes);
    // Lengths below, at and above 8 bytes shift where each piece starts, and the last piece may be
    // shorter: 65,537 leaves 34,463 of the 100,000 bytes.
    for (std::size_t piece : {1u, 3u, 7u, 8u, 9u, 4096u, 65'537u}) {
        Crc32 pieces;
        for (std::size_t at = 0; at < bytes.size(); at += piece) pieces.add(std::string_view(bytes).substr(at, piece));
        EXPECT_EQ(pieces.value(), once.value()) << piece;
    }
}

struct Member {
    std::string name;
    std::string bytes;
};

class ZipWriterTest : public InTemporaryFolder {
protected:
    // Writes the members through the writer, each in uneven pieces, as the
    // server sends them, and checks the archive's length against its count
    // and against the length planned before.
    void write(const std::vector<Member>& members, ZipLimits limits) {
        std::vector<PlannedEntry> plan;
        for (const Member& member : members) plan.push_back({member.name, member.bytes.size()});
        const auto planned = ZipWriter::plannedSize(plan, limits);
        // A failed ASSERT returns from this helper alone, and the test body goes on with its next
        // line.
        ASSERT_TRUE(planned) << planned.error().message;
        ZipWriter writer(limits);
        // Closed, and so flushed, when this method returns, which must happen before the outside
        // readers open the archive.
        std::ofstream out("out.zip", std::ios::binary);
        std::uint64_t written = 0;
        // Counts what was sent independently of the writer's own count.
        const auto send = [&](std::string_view bytes) {
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            written += bytes.size();
        };
        for (const Member& member : members) {
            // ZIP keeps seconds in steps of two, so the 31 given here is read back as 30 by the
            // Python check.
            auto header = writer.beginEntry(member.name, member.bytes.size(), {2024, 7, 15, 13, 45, 31});
            ASSERT_TRUE(header) << header.error().message;
            send(*header);
            // A member of 1,000,003 bytes goes out as 25 full pieces and one of 3 bytes. An empty
            // member skips the loop and has just its header and descriptor.
            for (std::size_t at = 0; at < member.bytes.size(); at += 40'000) {
                const std::string_view piece = std::string_view(member.bytes).substr(at, 40'000);
                writer.addData(piece);
                send(piece);
            }
            auto descriptor = writer.endEntry();
            ASSERT_TRUE(descriptor) << descriptor.error().message;
            send(*descriptor);
        }
        auto end = writer.finish();
        ASSERT_TRUE(end) << end.error().message;
        send(*end);
        EXPECT_EQ(writer.size(), written);
        EXPECT_EQ(*planned, written);
    }

    // Each member's bytes in expected/<index>, their names in order in names.txt.
    void expect(const std::vector<Member>& members) {
        std::filesystem::create_directory("expected");
        std::ofstream names("names.txt", std::ios::binary);
        for (std::size_t i = 0; i < members.size(); ++i) {
            // Files are named by index because member names may hold slashes. The temporary stream
            // closes at the end of the statement.
            std::ofstream("expected/" + std::to_string(i), std::ios::binary) << members[i].bytes;
            names << members[i].name << '\n';
        }
    }

    // Python's reader: the names, the UTF-8 and descriptor flags, each
    // member's bytes (its checksum is checked as it is read), and whether the
    // ZIP64 end record is there.
    static int pythonCheck(bool zip64) {
        // The script is on disk once this statement ends, before Python starts. A failed assertion
        // makes Python exit with a non-zero status, which the caller compares with 0.
        std::ofstream("check.py") << R"(import sys, zipfile
names = open("names.txt", encoding="utf-8").read().splitlines()
with zipfile.ZipFile("out.zip") as z:
    infos = z.infolist()
    assert [i.filename for i in infos] == names, [i.filename for i in infos]
    for n, i in enumerate(infos):
        assert i.flag_bits & 0x800 and i.flag_bits & 0x8 and i.compress_type == zipfile.ZIP_STORED
        assert i.date_time == (2024, 7, 15, 13, 45, 30), i.date_time
        assert z.read(i) == open("expected/%d" % n, "rb").read(), i.filename
    assert z.testzip() is None
assert (b"PK\x06\x06" in open("out.zip", "rb").read()) == (sys.argv[1] == "zip64"), "zip64 end record"
)";
        return std::system(zip64 ? "python3 check.py zip64" : "python3 check.py classic");
    }
};

// The sequence of std::mt19937 is fixed by the standard, so a seed gives the same bytes on each
// run and a failure can be repeated.
std::string randomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    return bytes;
}

TEST_F(ZipWriterTest, ReadersTakeTheArchiveWithUtf8NamesAndSubFolders) {
    const std::vector<Member> members{
        {"call.wav", randomBytes(1'000'003, 1)},
        {"2024/07/تماس ورودی.wav", randomBytes(70'000, 2)},
        {"empty.mp3", ""},
        {"quellin-records.csv", "\xEF\xBB\xBF\"نام فایل\"\r\n\"call.wav\""},
    };
    write(members, {});
    expect(members);
    // The output of unzip goes to a file, which is read into the message only when the check
    // fails.
    EXPECT_EQ(std::system("unzip -tq out.zip > unzip.txt 2>&1"), 0) << std::ifstream("unzip.txt").rdbuf();
    EXPECT_EQ(pythonCheck(false), 0);
}

TEST_F(ZipWriterTest, Zip64RecordsAreWrittenBeyondTheClassicLimits) {
    // Limits lowered so that a few small members need every ZIP64 record:
    // sizes (member 1), offsets (members after the first kilobyte), the entry
    // count and the directory's place.
    const ZipLimits small{1000, 3};
    // a.wav stays under 1,000 bytes at offset 0, and big.wav passes the size limit. sub/c.wav has
    // 10 bytes but starts after 5,500 bytes of data, so its offset alone passes the limit. Five
    // members exceed the 3 entries allowed.
    const std::vector<Member> members{
        {"a.wav", randomBytes(500, 3)},
        {"big.wav", randomBytes(5000, 4)},
        {"sub/c.wav", randomBytes(10, 5)},
        {"d.mp3", ""},
        {"e.wav", randomBytes(2000, 6)},
    };
    write(members, small);
    expect(members);
    EXPECT_EQ(std::system("unzip -tq out.zip > unzip.txt 2>&1"), 0) << std::ifstream("unzip.txt").rdbuf();
    EXPECT_EQ(pythonCheck(true), 0);
}

TEST(ZipWriter, RefusesAnEntryThatOutgrowsItsClassicHeaderAndCallsOutOfTurn) {
    // Limits of 100 bytes and 10 entries. The steps share this one writer, so each refusal must
    // also leave it fit for the valid calls that follow.
    ZipWriter writer({100, 10});
    ASSERT_TRUE(writer.beginEntry("a.wav", 50, {}));
    // a.wav is still open, so neither a second entry nor the end of the archive may be written
    // yet.
    EXPECT_FALSE(writer.beginEntry("b.wav", 1, {}));
    EXPECT_FALSE(writer.finish());
    writer.addData(std::string(50, 'x'));
    ASSERT_TRUE(writer.endEntry());
    EXPECT_FALSE(writer.endEntry());
    EXPECT_FALSE(writer.beginEntry("", 1, {}));
    // A ZIP header holds the name's length in 16 bits, at most 65,535 bytes.
    EXPECT_FALSE(writer.beginEntry(std::string(70'000, 'n'), 1, {}));
    ASSERT_TRUE(writer.finish());
    // Once finished, the archive takes no more entries.
    EXPECT_FALSE(writer.beginEntry("late.wav", 1, {}));

    // Declared within the classic limit, grown past it: its header and
    // descriptor could not tell readers the size.
    ZipWriter grows({100, 10});
    ASSERT_TRUE(grows.beginEntry("grows.wav", 50, {}));
    grows.addData(std::string(150, 'x'));
    // The declared 50 bytes fit the limit of 100 but the 150 added do not, and the refusal comes
    // when the entry is closed.
    auto refused = grows.endEntry();
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().message.find("grew past"), std::string::npos);
}

}  // namespace
}  // namespace quellin::zip
