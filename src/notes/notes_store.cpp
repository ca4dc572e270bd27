/*
 * Keeps notes, flags and contacts in SQLite tables behind one mutex and one connection. Opening
 * runs in a fixed order: version and integrity are checked, a newer schema is turned read-only,
 * and only then are the journal mode set and older schemas migrated. A write checks that the store
 * is writable, locks, and works inside a Transaction that rolls back unless it reaches commit.
 * Each note write raises its folder's revision and stamps the note with it, and changesSince
 * compares those stamps to find what is new.
 */
#include "notes/notes_store.hpp"

#include "notes/note_rules.hpp"
#include "notes/phone_number.hpp"
#include "platform/user_files.hpp"

namespace quellin::notes {
namespace sq = platform::sqlite;
namespace {

// Each step takes the schema from the version before it to `version`; a new
// step is added here, never an old one changed, so every older database
// walks the same road up.
struct Migration {
    // Versions must rise through the array: migrate runs the steps in array order, and the
    // static_assert below looks only at the last one.
    std::int64_t version;
    std::string_view sql;
};

// Later code leans on two details of step 1. UNIQUE(folder, filename) makes setNote's INSERT OR
// REPLACE overwrite a note instead of adding a second, and the 'contacts' counter is inserted here
// because writeContacts only updates it.
constexpr Migration migrations[] = {
    {1, R"sql(
        CREATE TABLE folders(
            id INTEGER PRIMARY KEY,
            path TEXT NOT NULL UNIQUE,
            revision INTEGER NOT NULL DEFAULT 0);
        CREATE TABLE notes(
            folder INTEGER NOT NULL REFERENCES folders(id),
            filename TEXT NOT NULL,
            text TEXT NOT NULL,
            flag TEXT NOT NULL,
            updated INTEGER NOT NULL,
            revision INTEGER NOT NULL,
            UNIQUE(folder, filename));
        CREATE INDEX notes_by_revision ON notes(folder, revision);
        CREATE TABLE contacts(
            number TEXT PRIMARY KEY,
            name TEXT NOT NULL);
        CREATE TABLE counters(
            name TEXT PRIMARY KEY,
            value INTEGER NOT NULL);
        INSERT INTO counters(name, value) VALUES('contacts', 0);
    )sql"},
};
// A step added without raising notesSchemaVersion, or the reverse, does not compile.
static_assert(std::size(migrations) > 0 && migrations[std::size(migrations) - 1].version == notesSchemaVersion);

// SQLite's extended codes hold the primary code in their low byte: 517 (a kind of busy) is 2 * 256
// + 5, and the mask leaves 5, plain busy.
int primaryCode(const Error& error) { return error.code.value() & 0xFF; }

// Keeps the cause's code, so isDamagedDatabase still recognises the error after the message has
// been rewritten.
std::unexpected<Error> damaged(const std::string& path, const Error& cause) {
    return fail("the notes database " + path + " is damaged (" + cause.message +
                    "); it is left as it is, and notes are off until it is moved away",
                cause.code);
}

// A write's failure in words a user can act on.
std::unexpected<Error> writeFailure(std::string_view what, const Error& cause) {
    // The category is compared first, because the same number in another category means something
    // else.
    if (cause.code.category() == sqliteCategory() && primaryCode(cause) == sq::full)
        return fail(std::string(what) + ": the disk is full (" + cause.message + "); the old value is kept", cause.code);
    if (cause.code.category() == sqliteCategory() && primaryCode(cause) == sq::busy)
        return fail(std::string(what) + ": another program holds the notes database (" + cause.message + ")",
                    cause.code);
    return std::unexpected(wrap(what, cause));
}

// BEGIN IMMEDIATE takes the write lock at once, so two programs never both
// read and then both try to write. Rolled back unless committed.
class Transaction {
public:
    // Only a reference is kept, so the connection must outlive the transaction. Nothing is sent to
    // SQLite until begin.
    explicit Transaction(const SqliteConnection& connection) : connection_(connection) {}
    ~Transaction() {
        // A destructor has no way to report a failure, so the result is dropped. After some
        // errors, a full disk among them, SQLite may have rolled back by itself, and this ROLLBACK
        // then merely fails.
        if (open_) (void)connection_.execute("ROLLBACK");
    }
    Result<void> begin() {
        auto begun = connection_.execute("BEGIN IMMEDIATE");
        // When BEGIN fails there is nothing to undo, and the destructor must stay quiet.
        open_ = begun.has_value();
        return begun;
    }
    Result<void> commit() {
        auto committed = connection_.execute("COMMIT");
        // A COMMIT that fails, as when the database is busy, can leave the transaction open; open_
        // then stays true and the destructor rolls it back.
        if (committed) open_ = false;
        return committed;
    }

private:
    const SqliteConnection& connection_;
    bool open_ = false;
};

// Hands a success on unchanged and rewords a failure through writeFailure.
template <class T>
Result<T> passOn(std::string_view what, Result<T> result) {
    if (!result) return writeFailure(what, result.error());
    return result;
}

// Runs the steps above `from`, in order: from 0 runs step 1, from 1 runs none. The caller must
// hold a transaction, so that the tables and the new user_version are committed together or not at
// all.
Result<void> migrate(const SqliteConnection& connection, std::int64_t from) {
    for (const Migration& step : migrations) {
        if (step.version <= from) continue;
        if (auto done = connection.execute(step.sql); !done) return done;
    }
    return connection.execute("PRAGMA user_version = " + std::to_string(notesSchemaVersion));
}

}  // namespace

bool isDamagedDatabase(const Error& error) {
    return error.code.category() == sqliteCategory() &&
           (primaryCode(error) == sq::notADatabase || primaryCode(error) == sq::corrupt);
}

Result<std::unique_ptr<NotesStore>> NotesStore::open(const std::string& path) {
    // Comes before SQLite is given the path, so a failure here ends the opening with no connection
    // made.
    if (auto made = platform::makePrivateFile(path); !made) return std::unexpected(wrap("notes database", made.error()));
    auto connection = SqliteConnection::open(path, SqliteConnection::Access::ReadWrite);
    if (!connection) return std::unexpected(wrap("notes database", connection.error()));
    // The constructor is private and std::make_unique could not call it, hence the plain new,
    // owned at once by the unique_ptr.
    std::unique_ptr<NotesStore> store(new NotesStore(std::move(*connection)));
    const SqliteConnection& db = store->connection_;
    // Another program may hold the write lock for a moment.
    if (auto waited = db.execute("PRAGMA busy_timeout = 5000"); !waited) return std::unexpected(waited.error());

    // A new, empty file answers 0 and so is migrated like an old database. SQLite puts off reading
    // a file until a statement needs it, so a file that is no database may be noticed only here.
    auto version = db.integerOf("PRAGMA user_version");
    if (!version) return isDamagedDatabase(version.error()) ? damaged(path, version.error()) : std::unexpected(version.error());
    {
        // quick_check answers one row, "ok", or rows that describe problems; the first row is
        // enough to decide. The braces end the statement before the journal mode is changed below.
        auto check = db.prepare("PRAGMA quick_check");
        if (!check) return std::unexpected(check.error());
        auto row = check->step();
        if (!row) return isDamagedDatabase(row.error()) ? damaged(path, row.error()) : std::unexpected(row.error());
        // Problems found by the check arrive as ordinary rows, not as a failed step, so an error
        // with SQLite's corrupt code is built here for isDamagedDatabase to recognise.
        if (*row && check->text(0) != "ok")
            return damaged(path, Error{check->text(0), {sq::corrupt, sqliteCategory()}});
    }

    // Returns before the journal mode and the schema are touched. With schema 1 known, a file at 2
    // is left at 2, and reads still run this program's queries on it.
    if (*version > notesSchemaVersion) {
        // The connection itself was opened for writing; it is this text being non-empty that makes
        // writable() refuse.
        store->readOnlyReason_ = "the notes database " + path + " was written by a newer version of this program (schema " +
                                 std::to_string(*version) + ", this one knows " +
                                 std::to_string(notesSchemaVersion) + "); notes are read-only";
        return store;
    }
    // WAL: readers never wait for the writer, the other program included.
    // synchronous=FULL syncs the log at every commit. NORMAL would already
    // survive the program being killed (the log is in the system's cache),
    // but not a power cut; notes are written at the pace of a person typing,
    // so the sync costs nothing noticeable.
    if (auto wal = db.execute("PRAGMA journal_mode = WAL"); !wal) return std::unexpected(wal.error());
    // The file remembers its WAL mode, but this setting belongs to the connection and has to be
    // made at every open.
    if (auto sync = db.execute("PRAGMA synchronous = FULL"); !sync) return std::unexpected(sync.error());

    if (*version < notesSchemaVersion) {
        Transaction transaction(db);
        if (auto begun = transaction.begin(); !begun) return std::unexpected(wrap("notes database", begun.error()));
        // Another program may have migrated it meanwhile.
        auto current = db.integerOf("PRAGMA user_version");
        if (!current) return std::unexpected(current.error());
        // Two programs starting on a new file can both have read 0 above. The second waits in
        // begin, reads 1 here once the first has committed, and then commits without changing
        // anything.
        if (*current < notesSchemaVersion) {
            if (auto migrated = migrate(db, *current); !migrated)
                return std::unexpected(wrap("updating the notes database", migrated.error()));
        }
        if (auto committed = transaction.commit(); !committed)
            return std::unexpected(wrap("updating the notes database", committed.error()));
    }
    return store;
}

// Needs no lock: readOnlyReason_ is set only inside open, before the caller receives the store.
Result<void> NotesStore::writable() const {
    if (!readOnlyReason_.empty()) return fail(readOnlyReason_, std::make_error_code(std::errc::read_only_file_system));
    return {};
}

namespace {

// Reads columns by position, so both queries that use it must select filename, text, flag, updated
// and revision in that order. The caller holds the mutex while the rows are stepped. A failure
// partway drops the rows already gathered.
Result<std::vector<NamedNote>> readNotes(SqliteStatement& statement) {
    std::vector<NamedNote> notes;
    for (;;) {
        auto row = statement.step();
        if (!row) return std::unexpected(wrap("reading notes", row.error()));
        if (!*row) return notes;
        notes.push_back({statement.text(0), {statement.text(1), statement.text(2), statement.integer(3), statement.integer(4)}});
    }
}

}  // namespace

// In file name order straight from the (folder, filename) index: no sort.
Result<std::vector<NamedNote>> NotesStore::notesOf(std::string_view folder) const {
    std::lock_guard lock(mutex_);
    // Rows with neither text nor flag stand for removed notes and are filtered out. A folder
    // without a row joins to nothing and gives an empty list.
    auto statement = connection_.prepare(
        "SELECT n.filename, n.text, n.flag, n.updated, n.revision FROM notes n JOIN folders f ON n.folder = f.id "
        "WHERE f.path = ?1 AND (n.text <> '' OR n.flag <> '') ORDER BY n.filename");
    if (!statement) return std::unexpected(statement.error());
    statement->bind(1, folder);
    return readNotes(*statement);
}

// Through the (folder, revision) index: only the changed rows are visited.
Result<std::vector<NamedNote>> NotesStore::changesSince(std::string_view folder, std::int64_t revision) const {
    std::lock_guard lock(mutex_);
    // Empty rows are not filtered here, since a removal has to reach the caller too. For revision
    // 5 the rows stamped 6 and above are returned; a note changed several times appears once, with
    // its latest stamp.
    auto statement = connection_.prepare(
        "SELECT n.filename, n.text, n.flag, n.updated, n.revision FROM notes n JOIN folders f ON n.folder = f.id "
        "WHERE f.path = ?1 AND n.revision > ?2 ORDER BY n.revision");
    if (!statement) return std::unexpected(statement.error());
    statement->bind(1, folder).bind(2, revision);
    return readNotes(*statement);
}

// A folder that has no row yet answers 0, the value its revision column would start from. Stamps
// begin at 1, so asking changesSince for 0 gives every row of the folder.
Result<std::int64_t> NotesStore::revisionOf(std::string_view folder) const {
    std::lock_guard lock(mutex_);
    auto statement = connection_.prepare("SELECT revision FROM folders WHERE path = ?1");
    if (!statement) return std::unexpected(statement.error());
    statement->bind(1, folder);
    auto row = statement->step();
    if (!row) return std::unexpected(wrap("reading notes", row.error()));
    return *row ? statement->integer(0) : 0;
}

// Inside a write transaction: the folder's row, made when missing, with its
// revision one higher. Answers the new revision.
Result<std::int64_t> NotesStore::bumpFolderRevision(std::string_view folder) {
    // IGNORE leaves an existing folder and its revision alone. A new row starts at 0 and the
    // UPDATE below raises it, so a folder's first change gets revision 1.
    auto insert = connection_.prepare("INSERT OR IGNORE INTO folders(path) VALUES(?1)");
    if (!insert) return std::unexpected(insert.error());
    if (auto ran = insert->bind(1, folder).run(); !ran) return std::unexpected(ran.error());
    auto bump = connection_.prepare("UPDATE folders SET revision = revision + 1 WHERE path = ?1");
    if (!bump) return std::unexpected(bump.error());
    if (auto ran = bump->bind(1, folder).run(); !ran) return std::unexpected(ran.error());
    auto read = connection_.prepare("SELECT revision FROM folders WHERE path = ?1");
    if (!read) return std::unexpected(read.error());
    read->bind(1, folder);
    auto row = read->step();
    if (!row) return std::unexpected(row.error());
    return read->integer(0);
}

// Input is checked before the lock and the transaction, so a refused note never raises the
// revision. Empty text with an empty flag passes both checks, which is what lets removeNote go
// through here.
Result<Note> NotesStore::setNote(std::string_view folder, std::string_view filename, std::string_view text,
                                 std::string_view flag, std::int64_t now) {
    if (auto ok = checkNoteText(text); !ok) return std::unexpected(ok.error());
    if (auto ok = checkNoteFlag(flag); !ok) return std::unexpected(ok.error());
    if (auto ok = writable(); !ok) return std::unexpected(ok.error());
    std::lock_guard lock(mutex_);
    // Declared after the lock and before the statements, so an early return destroys the
    // statements first, then rolls back, and only then frees the mutex.
    Transaction transaction(connection_);
    const std::string_view what = "saving the note";
    if (auto begun = transaction.begin(); !begun) return writeFailure(what, begun.error());
    // The revision is raised first because the note's row stores it. If a later step fails, the
    // rollback takes the raise back as well.
    auto revision = passOn(what, bumpFolderRevision(folder));
    if (!revision) return std::unexpected(revision.error());
    // The folder's id comes from the SELECT, which relies on bumpFolderRevision having made the
    // row: with no such row this would insert nothing and report no error.
    auto write = connection_.prepare(
        "INSERT OR REPLACE INTO notes(folder, filename, text, flag, updated, revision) "
        "SELECT id, ?2, ?3, ?4, ?5, ?6 FROM folders WHERE path = ?1");
    if (!write) return std::unexpected(write.error());
    write->bind(1, folder).bind(2, filename).bind(3, text).bind(4, flag).bind(5, now).bind(6, *revision);
    if (auto ran = write->run(); !ran) return writeFailure(what, ran.error());
    if (auto committed = transaction.commit(); !committed) return writeFailure(what, committed.error());
    // Built from the arguments after the commit, without reading the row back.
    return Note{std::string(text), std::string(flag), now, *revision};
}

Result<bool> NotesStore::removeNote(std::string_view folder, std::string_view filename, std::int64_t now) {
    if (auto ok = writable(); !ok) return std::unexpected(ok.error());
    {
        // The block frees the mutex before setNote is called. setNote locks it again, and a
        // std::mutex must not be locked twice by the same thread.
        std::lock_guard lock(mutex_);
        // A row already emptied does not count, so removing a note twice answers false the second
        // time and leaves the revision as it was.
        auto existing = connection_.prepare(
            "SELECT 1 FROM notes n JOIN folders f ON n.folder = f.id "
            "WHERE f.path = ?1 AND n.filename = ?2 AND (n.text <> '' OR n.flag <> '')");
        if (!existing) return std::unexpected(existing.error());
        existing->bind(1, folder).bind(2, filename);
        auto row = existing->step();
        if (!row) return std::unexpected(wrap("reading notes", row.error()));
        if (!*row) return false;
    }
    // Another program may remove it meanwhile; an empty row is harmless.
    auto removed = setNote(folder, filename, "", "", now);
    if (!removed) return std::unexpected(removed.error());
    return true;
}

// Inside a write transaction: the list replaced, its revision raised.
Result<void> NotesStore::writeContacts(const std::vector<Contact>& contacts) {
    const std::string_view what = "saving the contacts";
    // The old list goes first; if an insert fails later, the caller's rollback brings it back.
    if (auto cleared = connection_.execute("DELETE FROM contacts"); !cleared) return writeFailure(what, cleared.error());
    // With REPLACE, a number listed twice does not fail the import: the later name wins.
    auto insert = connection_.prepare("INSERT OR REPLACE INTO contacts(number, name) VALUES(?1, ?2)");
    if (!insert) return std::unexpected(insert.error());
    for (const Contact& contact : contacts) {
        if (auto ran = insert->bind(1, contact.number).bind(2, contact.name).run(); !ran)
            return writeFailure(what, ran.error());
    }
    // Raised once for the whole list, however many contacts it holds, an empty list included.
    if (auto bumped = connection_.execute("UPDATE counters SET value = value + 1 WHERE name = 'contacts'"); !bumped)
        return writeFailure(what, bumped.error());
    return {};
}

// Leaves the stored fingerprint alone, so importing the same contacts file afterwards is still
// skipped.
Result<void> NotesStore::replaceContacts(const std::vector<Contact>& contacts) {
    if (auto ok = writable(); !ok) return ok;
    std::lock_guard lock(mutex_);
    Transaction transaction(connection_);
    const std::string_view what = "saving the contacts";
    if (auto begun = transaction.begin(); !begun) return writeFailure(what, begun.error());
    if (auto written = writeContacts(contacts); !written) return written;
    if (auto committed = transaction.commit(); !committed) return writeFailure(what, committed.error());
    return {};
}

// The fingerprint sits in the counters table beside the list's revision, so
// checking and replacing is one transaction even with two programs starting.
Result<bool> NotesStore::importContactsFile(const std::vector<Contact>& contacts, std::int64_t fingerprint) {
    if (auto ok = writable(); !ok) return std::unexpected(ok.error());
    std::lock_guard lock(mutex_);
    Transaction transaction(connection_);
    const std::string_view what = "saving the contacts";
    if (auto begun = transaction.begin(); !begun) return writeFailure(what, begun.error());
    // Before the first import this row does not exist, and the list is then written whatever its
    // fingerprint is.
    auto last = connection_.prepare("SELECT value FROM counters WHERE name = 'contacts-file'");
    if (!last) return std::unexpected(last.error());
    auto row = last->step();
    if (!row) return writeFailure(what, row.error());
    // Leaving here without a commit lets the destructor roll back; nothing had been written yet.
    if (*row && last->integer(0) == fingerprint) return false;
    if (auto written = writeContacts(contacts); !written) return std::unexpected(written.error());
    // Stored in the same transaction as the list, so a failed import leaves the old fingerprint
    // and the file is taken up again next time.
    auto remember = connection_.prepare("INSERT OR REPLACE INTO counters(name, value) VALUES('contacts-file', ?1)");
    if (!remember) return std::unexpected(remember.error());
    if (auto ran = remember->bind(1, fingerprint).run(); !ran) return writeFailure(what, ran.error());
    if (auto committed = transaction.commit(); !committed) return writeFailure(what, committed.error());
    return true;
}

Result<std::vector<Contact>> NotesStore::contacts() const {
    std::lock_guard lock(mutex_);
    // Numbers are text and sort as such: "0912" comes before "098".
    auto statement = connection_.prepare("SELECT number, name FROM contacts ORDER BY number");
    if (!statement) return std::unexpected(statement.error());
    std::vector<Contact> contacts;
    for (;;) {
        auto row = statement->step();
        if (!row) return std::unexpected(wrap("reading contacts", row.error()));
        if (!*row) return contacts;
        contacts.push_back({statement->text(0), statement->text(1)});
    }
}

// The table is searched by the normalised form, so "+98 912 345 6789" finds the contact stored as
// "09123456789". Text that is not a number answers nullopt without a query, the same answer as for
// an unlisted number.
Result<std::optional<std::string>> NotesStore::contactName(std::string_view number) const {
    const std::string normalised = normalisePhoneNumber(number);
    if (normalised.empty()) return std::nullopt;
    std::lock_guard lock(mutex_);
    auto statement = connection_.prepare("SELECT name FROM contacts WHERE number = ?1");
    if (!statement) return std::unexpected(statement.error());
    statement->bind(1, normalised);
    auto row = statement->step();
    if (!row) return std::unexpected(wrap("reading contacts", row.error()));
    if (!*row) return std::nullopt;
    return statement->text(0);
}

// Starts at 0, the value migration step 1 inserts, and is 1 after the first list is written.
Result<std::int64_t> NotesStore::contactsRevision() const {
    std::lock_guard lock(mutex_);
    return connection_.integerOf("SELECT value FROM counters WHERE name = 'contacts'");
}

// Writes that need more pages than this fail with SQLite's full code, which writeFailure words as
// a full disk. SQLite does not take the limit below the database's present size.
Result<void> NotesStore::limitPagesForTesting(std::int64_t pages) {
    std::lock_guard lock(mutex_);
    return connection_.execute("PRAGMA max_page_count = " + std::to_string(pages));
}

}  // namespace quellin::notes
