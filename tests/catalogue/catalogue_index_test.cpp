// The index file's format: what is written comes back, and nothing but a
// whole index of this version is ever taken.
#include <gtest/gtest.h>

#include "catalogue/catalogue_index.hpp"
#include "catalogue/extraction.hpp"
#include "catalogue/file_settling.hpp"

namespace quellin {
namespace {

using platform::FileStatus;
using platform::FileTime;

// The change time is a second later than the modification time, so a reader or writer that mixed
// up the two would be noticed.
FileStatus status(std::int64_t size, FileTime modified) {
    return {platform::FileType::Regular, size, modified, {modified.seconds + 1, 5}, {2049, 131077}};
}

// The whole index the bytes hold, every entry decoded.
std::optional<CatalogueIndex> decodeIndex(std::string_view bytes) {
    // Gives nullopt when parse refuses the bytes, which is how the tests below see a refusal.
    auto view = IndexView::parse(std::string(bytes));
    if (!view) return std::nullopt;
    CatalogueIndex index{std::string(view->folder()), view->zone(), {}};
    for (const IndexView::Entry& entry : view->entries()) index.entries.push_back(view->wholeEntry(entry));
    return index;
}

// One entry for each kind of outcome: a full record, one with little but a date, a skipped file,
// and a record whose own Filename differs from its entry's name. The names must ascend, since
// parse refuses any other order. The numbers include a size above 32 bits (1 << 40) and a time
// before 1970.
CatalogueIndex sampleIndex() {
    Record full{1721944800, "۱۴۰۳/۰۵/۰۵", "۰۱:۳۰:۰۰", "SRV1 2 (Channel 5)", "a.wav", "۰۹۱۲", "#۲۰۰۰", "Forward 3",
                "\U0001F535", 4096, 150, {}};
    Record dateOnly{};
    dateOnly.Date = "۱۴۰۳/۰۵/۰۱";
    dateOnly.Size = 20;
    Record otherName = full;
    otherName.Filename = "elsewhere.wav";
    otherName.Timestamp = -86400;  // before 1970
    CatalogueIndex index{"/home/user/calls", 0x0123456789abcdefull, {}};
    index.entries.push_back({"a.wav", status(4096, {1700000000, 123456789}), full, {}});
    index.entries.push_back({"b.mp3", status(20, {1700000001, 0}), dateOnly, {}});
    index.entries.push_back({"c.wav", status(0, {-5, 999999999}), std::nullopt, "no valid metadata found"});
    index.entries.push_back({"sub/d.wav", status(1ll << 40, {1700000002, 1}), otherName, {}});
    // A kept format comes back with the modification time of its entry.
    audio::AudioFormat gsm;
    gsm.coding = audio::Coding::Gsm610;
    gsm.formatTag = 0x31;
    gsm.channels = 1;
    gsm.sampleRate = 8000;
    gsm.frames = 160'000;
    index.entries[0].record->audio.format = audio::packFormat(gsm);
    // This runs after the entries are added because it reads their status. It covers records
    // without a packed format too: b.mp3 gets 1700000001. Without it the round trip would not
    // compare equal. The skipped c.wav has no record to fill.
    for (IndexEntry& entry : index.entries)
        if (entry.record) entry.record->audio.modifiedSeconds = entry.status.modified.seconds;
    return index;
}

TEST(CatalogueIndexFormat, WhatIsWrittenComesBack) {
    const CatalogueIndex index = sampleIndex();
    const auto decoded = decodeIndex(encodeIndex(index));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, index);

    // Read in place: the entries keep their names and order, and each
    // outcome, whole or as views, is what was written.
    const auto view = IndexView::parse(encodeIndex(index));
    ASSERT_TRUE(view.has_value());
    EXPECT_EQ(view->folder(), index.folder);
    // An assertion rather than an expectation, because the loop uses one index for both lists.
    ASSERT_EQ(view->entries().size(), index.entries.size());
    for (std::size_t i = 0; i < index.entries.size(); ++i) {
        const IndexEntry& entry = index.entries[i];
        const IndexView::Entry& found = view->entries()[i];
        EXPECT_EQ(found.name, entry.name);
        EXPECT_EQ(view->status(found), entry.status);
        const Result<Record> outcome = view->outcome(found);
        const std::optional<RecordView> record = view->recordOf(found);
        if (entry.record) {
            EXPECT_EQ(outcome, *entry.record);
            EXPECT_EQ(record, entry.record->view());
        } else {
            // A skipped file comes back as an error carrying the stored reason, and as no record
            // at all.
            EXPECT_EQ(outcome.error().message, entry.skipReason);
            EXPECT_EQ(record, std::nullopt);
            EXPECT_EQ(view->skipReason(found), entry.skipReason);
        }
    }

    // An index without entries is still a whole index and must not be mistaken for a damaged one.
    const CatalogueIndex empty{"/", 0, {}};
    EXPECT_EQ(decodeIndex(encodeIndex(empty)), empty);
}

// The bound a start puts on the index file before reading it holds every
// index this program writes: here records whose every tag and field is far
// longer than any recorder writes, in characters of one to four bytes, under
// names of thousands of bytes.
TEST(CatalogueIndexFormat, TheSizeBoundHoldsTheLongestEntries) {
    for (const std::string_view unit : {"9", "\u06F9", "\u20AC", "\U0001F535"}) {
        // Whole units are appended, so no character is cut: the three-byte unit stops at 33334 * 3
        // = 100002 bytes.
        std::string huge;
        while (huge.size() < 100'000) huge += unit;
        const std::string text = "-Date : 1403/05/" + huge + " -Time : 01:30:" + huge + " -Duration : " +
                                 std::string(5000, '9') + " s -Type : " + std::string(5000, 'A') + " -CID : " +
                                 std::string(5000, '9') + " -Num : " + huge + "\n2024/07/25 22:00:00|Info|Card:" +
                                 huge + "|Channel:" + huge + "|Number:" + huge + "\n";
        // 3000 divides by 1, 2, 3 and 4, so the folder name also ends on a character border for
        // each unit.
        CatalogueIndex index{"/home/" + huge.substr(0, 3000), 1, {}};
        std::uint64_t nameBytes = 0;
        // The "b/" keeps this name between a.wav and c.wav, in the ascending order an index needs.
        const std::string longName = "b/" + std::string(4000, 'n') + ".wav";
        for (const std::string& name : {std::string("a.wav"), longName, std::string("c.wav")}) {
            auto record = recordFromText(text, name);
            ASSERT_TRUE(record.has_value()) << unit;
            index.entries.push_back({name, status(1ll << 60, {-(1ll << 60), 999999999}), std::move(record), {}});
            nameBytes += name.size();
        }
        index.entries.push_back({"d.wav", status(0, {0, 0}), std::nullopt, "no valid metadata found"});
        nameBytes += 5;
        // The bound is worked out from the folder, the number of entries and the total length of
        // their names, here 5 + 4006 + 5 + 5 = 4021 bytes. It sees nothing of the records, so it
        // has to allow for the longest ones.
        const std::uint64_t bound = indexBytesBound(index.folder, index.entries.size(), nameBytes);
        EXPECT_LE(encodeIndex(index).size(), bound) << unit;
        // A huge bound would pass the check above while limiting nothing, so it must also stay
        // below a hundred times the real size.
        EXPECT_GT(encodeIndex(index).size(), bound / 100) << unit << ": a bound that says little";
    }
}

TEST(CatalogueIndexFormat, NoCutOfAWholeIndexIsTaken) {
    const std::string bytes = encodeIndex(sampleIndex());
    // Tries each shorter length, from no bytes at all to one byte missing.
    for (std::size_t length = 0; length < bytes.size(); ++length)
        EXPECT_FALSE(decodeIndex(std::string_view(bytes).substr(0, length))) << "length " << length;
    // A single extra byte at the end is refused as well, so the length must match exactly.
    EXPECT_FALSE(decodeIndex(bytes + '\0'));
}

TEST(CatalogueIndexFormat, NoChangedByteIsTaken) {
    const std::string bytes = encodeIndex(sampleIndex());
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        // Flips the lowest and then the highest bit of each byte in turn, header included. The
        // checksum covers only the body, so a change in the header has to be caught by other
        // checks.
        for (const unsigned char flip : {0x01, 0x80}) {
            std::string damaged = bytes;
            damaged[at] = static_cast<char>(damaged[at] ^ flip);
            EXPECT_FALSE(decodeIndex(damaged)) << "byte " << at;
        }
    }
}

TEST(CatalogueIndexFormat, ForeignAndOtherVersionFilesAreNotTaken) {
    std::string other = encodeIndex(sampleIndex());
    other[8] = static_cast<char>(other[8] - 1);  // the earlier version, with the checksum still right for the body
    EXPECT_FALSE(decodeIndex(other));
    // These eight bytes end just where the version at byte 8 would begin, so parse must check the
    // length before reading further.
    EXPECT_FALSE(decodeIndex("QLNINDEX"));
    EXPECT_FALSE(decodeIndex(std::string(4096, '\0')));
    EXPECT_FALSE(decodeIndex("[{\"Timestamp\":1}]"));
}

// These bytes are encoded with nothing damaged afterwards, so the refusal has to come from
// comparing neighbouring names. They must strictly ascend: b.mp3 before a.wav fails, and so does
// a.wav twice.
TEST(CatalogueIndexFormat, EntriesOutOfOrderOrRepeatedAreNotTaken) {
    CatalogueIndex unordered = sampleIndex();
    std::swap(unordered.entries[0], unordered.entries[1]);
    EXPECT_FALSE(decodeIndex(encodeIndex(unordered)));
    CatalogueIndex repeated = sampleIndex();
    repeated.entries[1].name = repeated.entries[0].name;
    EXPECT_FALSE(decodeIndex(encodeIndex(repeated)));
}

TEST(CatalogueIndexFormat, AnyDifferenceInStatusMeansTheFileIsReadAgain) {
    const FileStatus known = status(4096, {1700000000, 123456789});
    // Without this check, a function that called every file changed would pass all the cases
    // below.
    EXPECT_TRUE(unchangedFile(known, known));
    struct Case {
        const char* what;
        void (*change)(FileStatus&);
    };
    const Case cases[] = {
        {"size", [](FileStatus& s) { s.size += 1; }},
        {"modified, nanoseconds", [](FileStatus& s) { s.modified.nanoseconds += 1; }},
        {"modified, seconds", [](FileStatus& s) { s.modified.seconds -= 1; }},
        {"changed", [](FileStatus& s) { s.changed.nanoseconds += 1; }},
        {"device", [](FileStatus& s) { s.identity.device += 1; }},
        {"file", [](FileStatus& s) { s.identity.file += 1; }},
        {"now a folder", [](FileStatus& s) { s.type = platform::FileType::Folder; }},
    };
    // Each case starts from a fresh copy of the known status, so exactly one field differs. A
    // match on size and modification time is not enough: a file replaced by another can have both,
    // and then only the change time or identity tells them apart.
    for (const Case& c : cases) {
        FileStatus current = known;
        c.change(current);
        EXPECT_FALSE(unchangedFile(known, current)) << c.what;
    }
}

// With times in whole seconds, a second write within the same second leaves the status as it was.
// A file changed 2 seconds before the clock reading therefore does not count as settled, while one
// changed 10 seconds before does.
TEST(CatalogueIndexFormat, AStatusTakenRightAfterAChangeIsNotTrusted) {
    // Whole seconds only: the file system may keep no finer times.
    const auto wholeSeconds = [](std::int64_t seconds) {
        return FileStatus{platform::FileType::Regular, 1, {seconds, 0}, {seconds, 0}, {1, 1}};
    };
    EXPECT_FALSE(settledAt(wholeSeconds(1700000098), {1700000100, 0}));
    EXPECT_TRUE(settledAt(wholeSeconds(1700000090), {1700000100, 0}));
}

// The name must be the same on each call for the same folder, or a saved index could not be found
// again. It must differ even where one path is the beginning of the other.
TEST(CatalogueIndexFormat, EachFolderHasItsOwnFile) {
    EXPECT_EQ(indexFileName("/home/user/calls"), indexFileName("/home/user/calls"));
    EXPECT_NE(indexFileName("/home/user/calls"), indexFileName("/home/user/calls2"));
    EXPECT_TRUE(indexFileName("/x").ends_with(".index"));
}

}  // namespace
}  // namespace quellin
