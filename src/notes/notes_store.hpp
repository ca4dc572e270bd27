#pragma once
// The user's notes, flags and contacts in one SQLite database in the user's
// data folder. Notes are keyed by the recordings folder's path and the
// recording's Filename, so one database serves every folder the user opens.
//
// One connection per program, guarded by one mutex: a single writer at a
// time here, and SQLite's locks (WAL, busy timeout) between programs. Every
// write is one transaction, committed with synchronous=FULL before the call
// returns: an answered write survives the program's death and a power cut,
// and a failed one (a full disk) leaves the old value in place.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "notes/sqlite_connection.hpp"

namespace quellin::notes {

struct Note {
    std::string text;
    std::string flag;
    std::int64_t updated = 0;   // epoch seconds of the last change
    std::int64_t revision = 0;  // the folder's revision at that change
    // A removed note stays as an empty row, so that changes can report it.
    bool removed() const { return text.empty() && flag.empty(); }
};

struct NamedNote {
    std::string filename;
    Note note;
};

struct Contact {
    std::string number;  // normalised (normalisePhoneNumber)
    std::string name;
};

// Whether an error of open() means the file is damaged or no database.
bool isDamagedDatabase(const Error& error);

// The schema this program writes; older databases are migrated on open.
inline constexpr std::int64_t notesSchemaVersion = 1;

class NotesStore {
public:
    // Opens or creates the database. A file that is not a database or is
    // damaged gives an error (the file is left alone: it holds the user's
    // work). A database from a newer program opens read-only.
    static Result<std::unique_ptr<NotesStore>> open(const std::string& path);

    // Why writes are refused, when they are (empty when writable).
    const std::string& readOnlyReason() const { return readOnlyReason_; }

    // Every note of the folder that holds text or a flag, by file name.
    Result<std::vector<NamedNote>> notesOf(std::string_view folder) const;
    // The notes changed after `revision`, removed ones included, oldest change first.
    Result<std::vector<NamedNote>> changesSince(std::string_view folder, std::int64_t revision) const;
    // The folder's revision: it grows with every change to its notes.
    Result<std::int64_t> revisionOf(std::string_view folder) const;

    // Stores the note (text and flag both empty removes it) and answers it.
    Result<Note> setNote(std::string_view folder, std::string_view filename, std::string_view text,
                         std::string_view flag, std::int64_t now);
    // false when there was no note to remove.
    Result<bool> removeNote(std::string_view folder, std::string_view filename, std::int64_t now);

    // Replaces the whole contact list; numbers must be normalised already.
    Result<void> replaceContacts(const std::vector<Contact>& contacts);
    // The same for the list read from the user's contacts file, unless the
    // file's `fingerprint` is that of the last one imported: false then.
    Result<bool> importContactsFile(const std::vector<Contact>& contacts, std::int64_t fingerprint);
    Result<std::vector<Contact>> contacts() const;
    // The name for a number written in any form, if the list has it.
    Result<std::optional<std::string>> contactName(std::string_view number) const;
    // Grows with every import.
    Result<std::int64_t> contactsRevision() const;

    // Limits the database to `pages` pages, so tests can make the disk "full".
    Result<void> limitPagesForTesting(std::int64_t pages);

private:
    explicit NotesStore(SqliteConnection connection) : connection_(std::move(connection)) {}
    Result<void> writable() const;
    Result<std::int64_t> bumpFolderRevision(std::string_view folder);
    Result<void> writeContacts(const std::vector<Contact>& contacts);

    mutable std::mutex mutex_;
    SqliteConnection connection_;
    std::string readOnlyReason_;
};

}  // namespace quellin::notes
