// Following a real folder look by look: what is read when, and that nothing
// piles up over a long series of changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "catalogue/folder_watch.hpp"
#include "support/in_temporary_folder.hpp"

namespace quellin {
namespace {

namespace fs = std::filesystem;

// Tests write and remove files by bare name, so they rely on the working directory being the
// fixture's temporary folder.
class FollowedFolder : public InTemporaryFolder {
protected:
    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // before the next look. With app the file grows, which changes its status.
    static void write(const std::string& name, const std::string& number, std::ios::openmode mode = std::ios::trunc) {
        std::ofstream(name, std::ios::binary | std::ios::out | mode)
            << "-CID: " << number << "\n2024/07/25 22:00:00|Info|Card:2\n";
    }
};

TEST_F(FollowedFolder, AFileIsReadOnlyWhenTwoLooksInARowSeeTheSameStatus) {
    FolderWatch watch(FolderDepth::TopOnly, {}, currentFileTime(), std::nullopt, {});
    write("a.wav", "0911");
    EXPECT_FALSE(watch.look().any());
    EXPECT_EQ(watch.waitingFiles(), 1u);
    write("a.wav", "0912", std::ios::app);  // still being written
    EXPECT_FALSE(watch.look().any());
    // The first look met the file, the second saw it grown, and this third one sees the second's
    // status again, so only now is it read.
    const LookResult settled = watch.look();
    EXPECT_EQ(settled.changes, (std::vector<RecordChange>{{"a.wav", false}}));
    ASSERT_EQ(watch.records().size(), 1u);
    EXPECT_EQ(watch.records()[0].Size, static_cast<std::int64_t>(fs::file_size("a.wav")));
    EXPECT_FALSE(watch.look().any());

    fs::remove("a.wav");
    // A removal needs no second look. The true says that the record existed before.
    EXPECT_EQ(watch.look().changes, (std::vector<RecordChange>{{"a.wav", true}}));
    EXPECT_TRUE(watch.records().empty());
}

TEST_F(FollowedFolder, ALongSeriesOfAdditionsAndRemovalsLeavesNothingBehind) {
    write("kept.wav", "0900");
    FolderWatch watch(FolderDepth::TopOnly, {}, currentFileTime(), std::nullopt, {});
    // The second look takes kept.wav in, so it is settled before the series begins.
    watch.look();
    watch.look();
    // Seven names are used again and again, so state left over from a removed file would meet its
    // successor. In every third round the file goes after a single look and is never read.
    for (int round = 0; round < 300; ++round) {
        const std::string name = "call-" + std::to_string(round % 7) + ".wav";
        write(name, std::to_string(round));
        watch.look();
        if (round % 3 == 0) fs::remove(name);  // some vanish before they are read
        watch.look();
        fs::remove(name);
        watch.look();
    }
    EXPECT_EQ(watch.knownFiles(), 1u);
    EXPECT_EQ(watch.waitingFiles(), 0u);
    ASSERT_EQ(watch.records().size(), 1u);
    EXPECT_EQ(watch.records()[0].Filename, "kept.wav");
}

}  // namespace
}  // namespace quellin
