// The catalogue's one pipeline on a folder in memory: what a start takes,
// when a later look reads a file, the skip lines, the order kept across
// changes, and the index.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <random>

#include "catalogue/folder_catalogue.hpp"
#include "support/memory_folder.hpp"

namespace quellin {
namespace {

std::string call(const std::string& number, int day) {
    return "-CID: " + number + "\n2024/07/" + std::to_string(day) + " 22:00:00|Info|Card:2\n";
}

std::vector<std::string> filenames(const FolderCatalogue& catalogue) {
    std::vector<std::string> names;
    for (const RecordView record : *catalogue.records()) names.emplace_back(record.Filename);
    return names;
}

CatalogueSettings settling(double seconds) {
    return {FolderDepth::TopOnly, static_cast<std::int64_t>(seconds * 1e9), std::nullopt};
}

TEST(FolderCatalogue, AStartTakesEveryFileAsItIsNewestFirstAndSkipLinesInNameOrder) {
    MemoryFolder folder;
    folder.write("b.wav", call("02", 26));
    folder.write("a.wav", call("01", 26));  // same moment as b.wav: name order
    folder.write("c.wav", call("03", 27));
    folder.write("bad.wav", "nothing");
    folder.write("locked.wav", call("04", 28));
    folder.makeUnreadable("locked.wav", "failed to read file: open locked.wav: Permission denied");
    folder.write("sub/d.wav", call("05", 29));
    FolderCatalogue catalogue(folder, settling(10));  // a start does not wait for files to settle
    const auto first = catalogue.firstLook();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->filesFound, 5u);
    EXPECT_EQ(first->skipLines,
              "\u26A0\uFE0F Skipping bad.wav: no valid metadata found\n"
              "\u26A0\uFE0F Skipping locked.wav: failed to read file: open locked.wav: Permission denied");
    EXPECT_EQ(filenames(catalogue), (std::vector<std::string>{"c.wav", "a.wav", "b.wav"}));
}

TEST(FolderCatalogue, ANewFileIsReadOnceItHasStayedUnchangedForTheSettleTime) {
    MemoryFolder folder;
    folder.write("a.wav", call("01", 25));
    FolderCatalogue catalogue(folder, settling(10));
    ASSERT_TRUE(catalogue.firstLook());
    const std::size_t readsAtStart = folder.reads().size();

    // A recorder that writes every 4 s, the tags at the end: never a read
    // while it writes, and no skip line for the half-written file.
    folder.write("new.wav", "RIFF");
    for (int i = 0; i < 5; ++i) {
        const LookResult look = catalogue.look();
        EXPECT_FALSE(look.any());
        EXPECT_EQ(look.skipLines, "");
        folder.advance(4);
        folder.append("new.wav", std::string(100, '\0'));
    }
    EXPECT_EQ(folder.reads().size(), readsAtStart);
    EXPECT_EQ(catalogue.waitingFiles(), 1u);
    folder.append("new.wav", call("02", 26));
    catalogue.look();
    folder.advance(9.9);
    EXPECT_FALSE(catalogue.look().any());  // not quite settled
    folder.advance(0.1);
    const LookResult settled = catalogue.look();
    EXPECT_EQ(settled.changes, (std::vector<RecordChange>{{"new.wav", false}}));
    EXPECT_EQ(filenames(catalogue), (std::vector<std::string>{"new.wav", "a.wav"}));
    EXPECT_EQ((*catalogue.records())[0].Size, 4 + 5 * 100 + static_cast<std::int64_t>(call("02", 26).size()));
    EXPECT_EQ(folder.reads().size(), readsAtStart + 1);

    // A file a writer still holds open waits however long it stays the same.
    folder.write("held.wav", call("03", 27));
    folder.holdOpenForWriting("held.wav", true);
    catalogue.look();
    folder.advance(60);
    EXPECT_FALSE(catalogue.look().any());
    folder.holdOpenForWriting("held.wav", false);
    EXPECT_EQ(catalogue.look().changes, (std::vector<RecordChange>{{"held.wav", false}}));
}

TEST(FolderCatalogue, ASettledFileWithoutMetadataGetsOneSkipLine) {
    MemoryFolder folder;
    folder.write("a.wav", call("01", 25));
    FolderCatalogue catalogue(folder, settling(10));
    ASSERT_TRUE(catalogue.firstLook());
    folder.write("bad.wav", "no tags");
    std::string lines;
    for (int i = 0; i < 10; ++i) {
        lines += catalogue.look().skipLines;
        folder.advance(3);
    }
    EXPECT_EQ(lines, "\u26A0\uFE0F Skipping bad.wav: no valid metadata found");
    // Written again, still without metadata: a new skip line for the new content.
    folder.append("bad.wav", " still none");
    lines.clear();
    for (int i = 0; i < 10; ++i) {
        lines += catalogue.look().skipLines;
        folder.advance(3);
    }
    EXPECT_EQ(lines, "\u26A0\uFE0F Skipping bad.wav: no valid metadata found");
}

TEST(FolderCatalogue, WithoutASettleTimeAChangeIsTakenAtTheNextLook) {
    MemoryFolder folder;
    folder.write("a.wav", call("01", 25));
    FolderCatalogue catalogue(folder, settling(0));
    ASSERT_TRUE(catalogue.firstLook());
    folder.write("b.wav", call("02", 26));
    EXPECT_EQ(catalogue.look().changes, (std::vector<RecordChange>{{"b.wav", false}}));
}

// Every kind of change, in random series with a fixed seed: after each look
// the order kept step by step is the one a new start on the same folder
// gives, and the changes name exactly the records that differ for the page
// (a file rewritten with the same call keeps the record, with its new time).
TEST(FolderCatalogue, TheOrderKeptAcrossChangesIsTheOrderOfAFreshStart) {
    MemoryFolder folder;
    std::mt19937 random(19);
    const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int i = 0; i < 40; ++i) folder.write("call-" + std::to_string(i) + ".wav", call(std::to_string(i), 1 + pick(5)));
    FolderCatalogue catalogue(folder, settling(0));
    ASSERT_TRUE(catalogue.firstLook());
    for (int round = 0; round < 200; ++round) {
        const std::vector<Record> before = catalogue.records()->records();
        for (int change = pick(4); change >= 0; --change) {
            const std::string name = "call-" + std::to_string(pick(60)) + ".wav";
            switch (pick(5)) {
                case 0: folder.remove(name); break;
                case 1: folder.write(name, "no metadata"); break;
                case 2: folder.write(name, call(std::to_string(round), 1 + pick(5))); break;
                case 3: folder.write(name, call(std::to_string(round) + "9", 1 + pick(5)) + call("7", 1)); break;
                default: folder.write(name, "-CID: 1\n"); break;  // no time: Timestamp 0, last
            }
        }
        folder.advance(3);
        const LookResult look = catalogue.look();

        MemoryFolder& same = folder;
        FolderCatalogue fresh(same, settling(0));
        ASSERT_TRUE(fresh.firstLook());
        ASSERT_EQ(catalogue.records()->records(), fresh.records()->records()) << "round " << round;

        std::set<std::string> differing;
        const auto byName = [](const std::vector<Record>& records) {
            std::map<std::string, Record> map;
            for (const Record& record : records) map.emplace(record.Filename, record);
            return map;
        };
        const auto old = byName(before);
        const auto now = byName(catalogue.records()->records());
        for (const auto& [name, record] : old)
            if (!now.contains(name) || !sameRecordMembers(now.at(name).view(), record.view())) differing.insert(name);
        for (const auto& [name, record] : now)
            if (!old.contains(name)) differing.insert(name);
        std::set<std::string> named;
        for (const RecordChange& change : look.changes) {
            named.insert(change.filename);
            EXPECT_EQ(change.existedBefore, old.contains(change.filename)) << change.filename;
        }
        EXPECT_EQ(named, differing) << "round " << round;
        EXPECT_FALSE(look.unnamed);
    }
}

TEST(FolderCatalogue, LooksThatChangeNothingKeepTheStartsListItself) {
    MemoryFolder folder;
    folder.write("a.wav", call("01", 25));
    folder.write("b.wav", call("02", 26));
    FolderCatalogue catalogue(folder, settling(10));
    ASSERT_TRUE(catalogue.firstLook());
    const SharedRecords start = catalogue.records();
    // Written again with the same bytes: read once settled, the same record.
    folder.write("a.wav", call("01", 25));
    for (int i = 0; i < 12; ++i) {
        EXPECT_FALSE(catalogue.look().any());
        folder.advance(3);
    }
    EXPECT_EQ(catalogue.records(), start);  // the very list, not a copy
    EXPECT_EQ(catalogue.waitingFiles(), 0u);
}

TEST(FolderCatalogue, AFileTouchedLaterKeepsItsRecordQuietlyWithItsNewTime) {
    MemoryFolder folder;
    folder.write("a.wav", call("01", 25));
    FolderCatalogue catalogue(folder, settling(0));
    ASSERT_TRUE(catalogue.firstLook());
    const std::int64_t first = (*catalogue.records())[0].audio.modifiedSeconds;
    folder.advance(60);
    folder.write("a.wav", call("01", 25));  // the same bytes, a minute later
    folder.advance(3);
    EXPECT_FALSE(catalogue.look().any());  // nothing the page sees changed
    ASSERT_EQ(catalogue.records()->size(), 1u);
    // The kept time follows the file, so its kept audio format stays trusted.
    EXPECT_EQ((*catalogue.records())[0].audio.modifiedSeconds, first + 60);
}

TEST(FolderCatalogue, ALongSeriesOfAdditionsAndRemovalsLeavesNothingBehind) {
    MemoryFolder folder;
    folder.write("kept.wav", call("0900", 25));
    FolderCatalogue catalogue(folder, settling(10));
    ASSERT_TRUE(catalogue.firstLook());
    for (int round = 0; round < 300; ++round) {
        const std::string name = "call-" + std::to_string(round % 7) + ".wav";
        folder.write(name, call(std::to_string(round), 26));
        catalogue.look();
        folder.advance(round % 3 == 0 ? 3 : 11);  // some vanish before they settle
        catalogue.look();
        folder.remove(name);
        catalogue.look();
    }
    EXPECT_EQ(catalogue.knownFiles(), 1u);
    EXPECT_EQ(catalogue.waitingFiles(), 0u);
    EXPECT_EQ(filenames(catalogue), (std::vector<std::string>{"kept.wav"}));
}

class IndexedCatalogue : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device seed;
        path_ = (std::filesystem::temp_directory_path() / ("quellin-index-" + std::to_string(seed()))).string();
    }
    void TearDown() override { std::filesystem::remove(path_); }

    CatalogueSettings settings() const {
        return {FolderDepth::TopOnly, 10'000'000'000, IndexLocation{"/memory/calls", path_, timeZoneFingerprint(), ""}};
    }
    std::vector<std::string> indexNames() const {
        std::vector<std::string> names;
        if (auto index = loadIndex(*settings().index, std::numeric_limits<std::uint64_t>::max()))
            for (const IndexView::Entry& entry : index->entries()) names.emplace_back(entry.name);
        return names;
    }

    std::string path_;
};

TEST_F(IndexedCatalogue, OnlySettledFilesReadWholeAreKeptAndANextStartReadsNone) {
    MemoryFolder folder;
    folder.write("old.wav", call("01", 25));
    folder.write("empty.wav", "no metadata");
    folder.write("locked.wav", call("02", 26));
    folder.makeUnreadable("locked.wav", "failed to read file: open locked.wav: Permission denied");
    folder.advance(60);
    folder.write("fresh.wav", call("03", 27));  // changed a moment ago
    folder.advance(0.05);
    {
        FolderCatalogue catalogue(folder, settings());
        const auto first = catalogue.firstLook();
        ASSERT_TRUE(first.has_value());
        EXPECT_FALSE(first->indexNotSaved);
    }
    EXPECT_EQ(indexNames(), (std::vector<std::string>{"empty.wav", "old.wav"}));

    folder.advance(60);
    const std::size_t reads = folder.reads().size();
    FolderCatalogue next(folder, settings());
    const auto first = next.firstLook();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(folder.reads().size(), reads + 2);  // fresh.wav and locked.wav only
    EXPECT_EQ(first->skipLines,
              "\u26A0\uFE0F Skipping empty.wav: no valid metadata found\n"
              "\u26A0\uFE0F Skipping locked.wav: failed to read file: open locked.wav: Permission denied");
    EXPECT_EQ(filenames(next), (std::vector<std::string>{"fresh.wav", "old.wav"}));
    EXPECT_EQ(indexNames(), (std::vector<std::string>{"empty.wav", "fresh.wav", "old.wav"}));

    // Following keeps it up to date: a removal reaches it within a few looks.
    folder.remove("old.wav");
    for (int i = 0; i < 12; ++i) {
        next.look();
        folder.advance(3);
    }
    EXPECT_EQ(indexNames(), (std::vector<std::string>{"empty.wav", "fresh.wav"}));
}

}  // namespace
}  // namespace quellin
