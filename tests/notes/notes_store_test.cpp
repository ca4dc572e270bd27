/*
 * Exercises NotesStore on a real database file in a temporary folder. Tests open the store, write
 * with setNote, removeNote or replaceContacts, and read back with calls such as notesOf,
 * changesSince and contactName. Much hangs on the revision, a number that grows with successful
 * writes, kept per folder for notes and separately for contacts. Other tests put the file under
 * strain with two handles, two processes, a killed writer, a page limit, damaged bytes and a newer
 * schema number.
 */
#include "notes/notes_store.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/in_temporary_folder.hpp"

namespace quellin::notes {
namespace {

// Tests reach one file through path(), also those that call the static NotesStore::open or look at
// the raw bytes.
class NotesStoreTest : public InTemporaryFolder {
protected:
    std::string path() const { return (folder_ / "notes.db").string(); }
    // Records a failed open with its message and returns null, so a test must check the pointer
    // before using it. ASSERT cannot be used here, as it needs a function that returns void.
    std::unique_ptr<NotesStore> open() {
        auto store = NotesStore::open(path());
        EXPECT_TRUE(store) << store.error().message;
        return store ? std::move(*store) : nullptr;
    }
    // Reads the whole file unchanged for an exact comparison. A file that cannot be opened gives
    // an empty string.
    static std::string bytesOf(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

constexpr std::string_view folderA = "/home/user/calls";
constexpr std::string_view folderB = "/home/user/other calls";

TEST_F(NotesStoreTest, KeepsNotesPerFolderAndFileAcrossReopening) {
    {
        // The inner scope destroys this store before the next open(), so the reads further down
        // must come from the file.
        auto store = open();
        ASSERT_TRUE(store);
        EXPECT_TRUE(store->readOnlyReason().empty());
        auto first = store->setNote(folderA, "a.wav", "call back", "پیگیری", 1000);
        ASSERT_TRUE(first) << first.error().message;
        EXPECT_EQ(first->revision, 1);
        ASSERT_TRUE(store->setNote(folderA, "2024/b.wav", "", "مهم", 1001));
        ASSERT_TRUE(store->setNote(folderB, "a.wav", "other folder", "", 1002));
        auto updated = store->setNote(folderA, "a.wav", "called back", "بررسی شد", 1003);
        ASSERT_TRUE(updated);
        // In folderA, a.wav took revision 1 and 2024/b.wav took 2. The write to folderB does not
        // count here, so the update gets 3.
        EXPECT_EQ(updated->revision, 3);
    }
    auto store = open();
    ASSERT_TRUE(store);
    auto notes = store->notesOf(folderA);
    ASSERT_TRUE(notes) << notes.error().message;
    ASSERT_EQ(notes->size(), 2u);
    // The indexes below rely on the order of the list. 2024/b.wav comes first both by name and by
    // revision, 2 before 3.
    EXPECT_EQ((*notes)[0].filename, "2024/b.wav");
    EXPECT_EQ((*notes)[0].note.flag, "مهم");
    EXPECT_EQ((*notes)[1].filename, "a.wav");
    EXPECT_EQ((*notes)[1].note.text, "called back");
    EXPECT_EQ((*notes)[1].note.flag, "بررسی شد");
    EXPECT_EQ((*notes)[1].note.updated, 1003);
    EXPECT_EQ(store->notesOf(folderB)->size(), 1u);
    // An unknown folder is no error: it has no notes and revision 0, one below the first real
    // revision.
    EXPECT_EQ(store->notesOf("/nowhere")->size(), 0u);
    EXPECT_EQ(*store->revisionOf(folderA), 3);
    EXPECT_EQ(*store->revisionOf("/nowhere"), 0);

    struct stat status {};
    ASSERT_EQ(::stat(path().c_str(), &status), 0);
    // The mask 0777 drops the file type bits. What is left must be 0600, so that the owner alone
    // may read or write the notes.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(NotesStoreTest, ChangesSinceARevisionReportRemovalsToo) {
    auto store = open();
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->setNote(folderA, "a.wav", "one", "", 1));
    ASSERT_TRUE(store->setNote(folderA, "b.wav", "two", "", 2));
    // The two writes took revisions 1 and 2, so seen is 2 and the later query asks for what came
    // after that.
    const std::int64_t seen = *store->revisionOf(folderA);
    auto removed = store->removeNote(folderA, "a.wav", 3);
    // The answer has two layers: the outer one says that the call worked, the inner bool whether
    // there was a note to remove.
    ASSERT_TRUE(removed);
    EXPECT_TRUE(*removed);
    EXPECT_FALSE(*store->removeNote(folderA, "a.wav", 4));      // nothing left to remove
    EXPECT_FALSE(*store->removeNote(folderA, "never.wav", 4));  // never there
    ASSERT_TRUE(store->setNote(folderA, "c.wav", "three", "", 5));

    auto changes = store->changesSince(folderA, seen);
    ASSERT_TRUE(changes);
    // b.wav is left out because its revision 2 is not above seen. a.wav stays as an entry marked
    // removed, so that a reader with an older copy learns to drop it. notesOf hides such entries
    // and counts just b.wav and c.wav.
    ASSERT_EQ(changes->size(), 2u);
    EXPECT_EQ((*changes)[0].filename, "a.wav");
    EXPECT_TRUE((*changes)[0].note.removed());
    EXPECT_EQ((*changes)[1].filename, "c.wav");
    EXPECT_EQ(store->notesOf(folderA)->size(), 2u);
}

TEST_F(NotesStoreTest, TwoProgramsOnOneDatabaseSeeEachOthersWrites) {
    auto first = open();
    auto second = open();
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(first->setNote(folderA, "a.wav", "from the first", "", 1));
    // Asked through the other handle, so the answer has to come from the shared file.
    EXPECT_EQ(*second->revisionOf(folderA), 1);
    ASSERT_TRUE(second->setNote(folderA, "b.wav", "from the second", "مهم", 2));
    // Revision 1 is the first store's own write, so just the note with revision 2 comes back.
    auto changes = first->changesSince(folderA, 1);
    ASSERT_TRUE(changes);
    ASSERT_EQ(changes->size(), 1u);
    EXPECT_EQ((*changes)[0].note.text, "from the second");
}

TEST_F(NotesStoreTest, AnAnsweredWriteSurvivesTheProgramBeingKilledRightAfter) {
    // The child reports through this pipe: it writes to ready[1] and the parent reads from
    // ready[0].
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The "program": it writes, says so, and is killed before it can
        // close the database or checkpoint its log.
        auto store = NotesStore::open(path());
        // The answer is 'y' only after setNote has returned a value; from then on the note must
        // survive the kill.
        const bool written = store && (*store)->setNote(folderA, "a.wav", "said on the phone", "مهم", 7).has_value();
        const char answer = written ? 'y' : 'n';
        (void)!::write(ready[1], &answer, 1);
        for (;;) ::pause();
    }
    char answer = 0;
    // Blocks until the child has answered, so that the kill cannot come before the write is
    // finished.
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    // Checked after the child is reaped and the pipe closed, so a failure here leaves neither
    // behind.
    ASSERT_EQ(answer, 'y');
    // Confirms that a signal ended the child. Had it exited by itself, the test would not show
    // what it claims.
    ASSERT_TRUE(WIFSIGNALED(status));
    auto store = open();
    ASSERT_TRUE(store);
    auto notes = store->notesOf(folderA);
    ASSERT_TRUE(notes);
    ASSERT_EQ(notes->size(), 1u);
    EXPECT_EQ(notes->front().note.text, "said on the phone");
}

TEST_F(NotesStoreTest, TwoProcessesWritingAtOnceBothSucceed) {
    // This store is destroyed at the end of the statement, so no connection is open across the
    // fork. An SQLite connection must not be carried into a child process.
    ASSERT_TRUE(open());  // made and migrated once, before both start
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    const std::string who = child == 0 ? "child" : "parent";
    // From here to the _exit both processes run the same lines, each with a connection of its own.
    auto store = NotesStore::open(path());
    bool allWritten = store.has_value();
    // Stops at the first failed write. The test of allWritten also keeps a store that failed to
    // open from being dereferenced.
    for (int i = 0; i < 25 && allWritten; ++i)
        allWritten = (*store)->setNote(folderA, who + std::to_string(i), who, "", i).has_value();
    // _exit ends the child at once, so it does not go on to the checks below or run the fixture's
    // teardown on a folder the parent still uses.
    if (child == 0) ::_exit(allWritten ? 0 : 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(allWritten);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The names child0 to child24 and parent0 to parent24 are distinct, which makes 50 notes. A
    // final revision of 50 shows that no two writes took the same number.
    EXPECT_EQ((*store)->notesOf(folderA)->size(), 50u);
    EXPECT_EQ(*(*store)->revisionOf(folderA), 50);
}

TEST_F(NotesStoreTest, RefusesNotesOutsideTheRulesAndKeepsTheOldValue) {
    auto store = open();
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->setNote(folderA, "a.wav", "kept", "مهم", 1));
    std::string longest;
    for (int i = 0; i < 4000; ++i) longest += "ی";  // two bytes each: characters count, not bytes
    // Exactly 4000 characters are accepted, though they fill 8000 bytes; one more is refused
    // below.
    EXPECT_TRUE(store->setNote(folderA, "b.wav", longest, "", 2));
    struct Case {
        std::string text;
        std::string flag;
        const char* message;
    };
    // C0 AF is an overlong form of "/", which UTF-8 forbids. Flags must match exactly, so the
    // trailing blank in the last row is enough for a refusal.
    const Case cases[] = {
        {longest + "x", "", "4001 characters"},
        {"bad \xC0\xAF byte", "", "not UTF-8"},
        {"text", "urgent", "unknown flag"},
        {"text", "مهم ", "unknown flag"},
    };
    for (const Case& c : cases) {
        auto refused = store->setNote(folderA, "a.wav", c.text, c.flag, 3);
        ASSERT_FALSE(refused) << c.message;
        EXPECT_NE(refused.error().message.find(c.message), std::string::npos) << refused.error().message;
    }
    EXPECT_EQ(store->notesOf(folderA)->front().note.text, "kept");
}

TEST_F(NotesStoreTest, AFullDiskGivesAClearErrorAndKeepsTheOldValue) {
    auto store = open();
    ASSERT_TRUE(store);
    // Written before the limit is set, so that there is an old value to keep.
    ASSERT_TRUE(store->setNote(folderA, "a.wav", "kept", "", 1));
    // The database may not grow any more: SQLite reports it as a full disk.
    ASSERT_TRUE(store->limitPagesForTesting(1));
    std::string large;
    // 3900 characters stay below the 4000 allowed, so the refusal must come from the database and
    // not from the length rule. They take 15,600 bytes.
    for (int i = 0; i < 3900; ++i) large += "\xF0\x9F\x93\x9E";  // four bytes each: several pages
    auto written = store->setNote(folderA, "a.wav", large, "", 2);
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().message.find("the disk is full"), std::string::npos) << written.error().message;
    auto notes = store->notesOf(folderA);
    ASSERT_TRUE(notes) << notes.error().message;
    ASSERT_EQ(notes->size(), 1u);
    EXPECT_EQ(notes->front().note.text, "kept");
    // The revision stays at 1: a failed write must not use up a number.
    EXPECT_EQ(*store->revisionOf(folderA), 1);
}

TEST_F(NotesStoreTest, ADamagedDatabaseIsRefusedAndLeftAsItIs) {
    {
        auto store = open();
        ASSERT_TRUE(store);
        for (int i = 0; i < 50; ++i) ASSERT_TRUE(store->setNote(folderA, std::to_string(i) + ".wav", "note", "", i));
    }
    // Read after the scope has closed the store. Closing the last connection moves the log into
    // the main file, which then holds the notes by itself.
    const std::string healthy = bytesOf(path());
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The loop below takes 4096 as the page size and overwrites the first 12 bytes of a page,
    // where SQLite keeps the header of a b-tree page.
    std::string brokenPage = healthy;
    // The head of every page after the first (the schema stays readable).
    for (std::size_t page = 4096; page < brokenPage.size(); page += 4096)
        for (std::size_t at = page; at < page + 12; ++at) brokenPage[at] = '\x5A';
    const Case cases[] = {
        {"not a database", std::string(8192, 'x')},
        {"a page overwritten", brokenPage},
    };
    for (const Case& c : cases) {
        // Side files from an earlier round could be read together with the new bytes, so they go
        // first. Removing a file that is absent is no error.
        std::filesystem::remove(path() + "-wal");
        std::filesystem::remove(path() + "-shm");
        { std::ofstream(path(), std::ios::binary | std::ios::trunc) << c.bytes; }
        // The fixture's open() would record a test failure here, so the static one is called for
        // its error.
        auto store = NotesStore::open(path());
        ASSERT_FALSE(store) << c.what;
        EXPECT_NE(store.error().message.find("is damaged"), std::string::npos) << store.error().message;
        EXPECT_EQ(bytesOf(path()), c.bytes) << c.what;
    }
}

TEST_F(NotesStoreTest, ADatabaseOfANewerProgramIsReadButNotWritten) {
    {
        auto store = open();
        ASSERT_TRUE(store);
        ASSERT_TRUE(store->setNote(folderA, "a.wav", "old", "", 1));
        // A plain connection sets the schema number one above notesSchemaVersion. The end of the
        // scope closes both handles, so the next open() meets the raised number from the start.
        auto raw = SqliteConnection::open(path(), SqliteConnection::Access::ReadWrite);
        ASSERT_TRUE(raw);
        ASSERT_TRUE(raw->execute("PRAGMA user_version = " + std::to_string(notesSchemaVersion + 1)));
    }
    auto store = open();
    // Opening still succeeds. The store can be read, and readOnlyReason() tells why it will not
    // write.
    ASSERT_TRUE(store);
    EXPECT_NE(store->readOnlyReason().find("newer version"), std::string::npos) << store->readOnlyReason();
    EXPECT_EQ(store->notesOf(folderA)->front().note.text, "old");
    auto refused = store->setNote(folderA, "a.wav", "new", "", 2);
    ASSERT_FALSE(refused);
    // A refused setNote carries the same text as readOnlyReason(), so a caller can show either.
    EXPECT_EQ(refused.error().message, store->readOnlyReason());
    EXPECT_FALSE(store->replaceContacts({{"09123456789", "Ali"}}));
    EXPECT_EQ(store->notesOf(folderA)->front().note.text, "old");
}

TEST_F(NotesStoreTest, ContactsAreReplacedWholeAndFoundInAnyForm) {
    auto store = open();
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->replaceContacts({{"09123456789", "علی"}, {"02188887777", "Office"}}));
    EXPECT_EQ(*store->contactsRevision(), 1);
    // The three writings reduce to 09123456789, the form the contact was stored in.
    for (const char* form : {"09123456789", "+98 912 345 6789", "۰۹۱۲-۳۴۵-۶۷۸۹"})
        EXPECT_EQ(store->contactName(form)->value_or("none"), "علی") << form;
    // A number without a contact and a text that is no number both give an empty answer, not an
    // error.
    EXPECT_FALSE(store->contactName("09350000000")->has_value());
    EXPECT_FALSE(store->contactName("unknown")->has_value());

    ASSERT_TRUE(store->replaceContacts({{"09350000000", "Sara"}}));
    EXPECT_EQ(*store->contactsRevision(), 2);
    // The second list is not merged into the first, so the earlier number is gone.
    EXPECT_FALSE(store->contactName("09123456789")->has_value());
    auto all = store->contacts();
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 1u);
    EXPECT_EQ(all->front().name, "Sara");
}

}  // namespace
}  // namespace quellin::notes
