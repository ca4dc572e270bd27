/*
 * Opens the notes database into the Site and, when it can be written, brings in the contacts file
 * of the configuration folder. openNotes drives the rest: it asks for the working folder, lets
 * openStore close the data folder to others and open the database there, then records on,
 * read-only or off. Failures end as console lines, not as a returned error, so a caller learns the
 * outcome from notesAvailability and from whether notes is set.
 */
#include "site/notes_opening.hpp"

#include <array>

#include "common/console.hpp"
#include "notes/contacts_csv.hpp"
#include "notes/contacts_requests.hpp"
#include "platform/file_reader.hpp"
#include "platform/user_files.hpp"
#include "platform/working_folder.hpp"

namespace quellin::site {
namespace {

Result<std::unique_ptr<notes::NotesStore>> openStore() {
    auto data = platform::programFolder(platform::UserFolder::Data);
    if (!data) return std::unexpected(data.error());
    // Notes are the user's own: a folder others could use is made private
    // first, as the key's and the index's are.
    auto privacy = platform::keepFolderPrivate(*data);
    if (!privacy) return std::unexpected(privacy.error());
    if (privacy->wasOpen) writeLine(Stream::Err, "⚠️ " + privacy->notice);
    return notes::NotesStore::open(*data + "/notes.db");
}

// The whole file, within the contacts limit. The configuration folder is
// the user's own, so a file in it that others may read is still theirs.
Result<std::string> readContactsFile(const std::string& path) {
    auto reader = platform::FileReader::open(path);
    if (!reader) return std::unexpected(reader.error());
    std::string bytes;
    std::array<char, 64 * 1024> buffer;
    for (;;) {
        auto got = reader->read(buffer);
        if (!got) return std::unexpected(got.error());
        // A read of zero bytes is the end, so an empty file gives an empty string and no error.
        if (*got == 0) return bytes;
        bytes.append(buffer.data(), *got);
        // Checked after each chunk: an oversized file is given up at most one 64 KiB buffer past
        // the limit, and a file of exactly the limit passes.
        if (bytes.size() > notes::contactsBodyLimit)
            return fail(path + " is larger than " + std::to_string(notes::contactsBodyLimit) + " bytes");
    }
}

// FNV-1a: tells one file's content from the next, nothing more.
std::int64_t fingerprintOf(std::string_view bytes) {
    std::uint64_t hash = 0xcbf29ce484222325u;
    // The bytes must be unsigned: a signed char from 0x80 up would be sign-extended and change the
    // hash. The product wraps modulo 2^64.
    for (unsigned char c : bytes) hash = (hash ^ c) * 0x100000001b3u;
    return static_cast<std::int64_t>(hash);
}

void importContactsFile(notes::NotesStore& store) {
    auto config = platform::programFolder(platform::UserFolder::Config);
    if (!config) return;
    const std::string path = *config + "/" + std::string(contactsFileName);
    auto bytes = readContactsFile(path);
    if (!bytes) {
        // Having no contacts file is the usual case and stays silent; other read errors are told.
        if (bytes.error().code != std::errc::no_such_file_or_directory)
            writeLine(Stream::Err, "⚠️ Contacts not imported: " + bytes.error().message);
        return;
    }
    auto parsed = notes::parseContactsCsv(*bytes);
    if (!parsed) {
        writeLine(Stream::Err, "⚠️ Contacts not imported from " + path + ": " + parsed.error().message);
        return;
    }
    // The fingerprint covers the raw bytes, so an edit that leaves the contacts themselves the
    // same still makes a different file. A false result is no failure and prints nothing.
    auto imported = store.importContactsFile(parsed->contacts, fingerprintOf(*bytes));
    if (!imported) {
        writeLine(Stream::Err, "⚠️ Contacts not imported from " + path + ": " + imported.error().message);
    } else if (*imported) {
        writeLine(Stream::Out, "📇 Imported " + std::to_string(parsed->contacts.size()) + " contacts from " + path +
                                   " (" + std::to_string(parsed->skippedLines) + " lines skipped)");
    }
}

}  // namespace

void openNotes(Site& site) {
    auto folder = platform::workingFolderPath();
    // Without a working folder the database is not opened at all, and both failures share the
    // branch below.
    auto store = folder ? openStore() : std::unexpected(folder.error());
    if (!store) {
        site.notesAvailability = notes::notesOff(store.error());
        writeLine(Stream::Err, "⚠️ Notes are off: " + store.error().message);
        return;
    }
    if (!(*store)->readOnlyReason().empty()) {
        site.notesAvailability = notes::notesReadOnly();
        writeLine(Stream::Err, "⚠️ " + (*store)->readOnlyReason());
    } else {
        site.notesAvailability = notes::notesOn();
        importContactsFile(**store);
    }
    // The store is moved last, since the lines above still use it.
    site.notes = std::move(*store);
    site.notesFolder = std::move(*folder);
}

}  // namespace quellin::site
