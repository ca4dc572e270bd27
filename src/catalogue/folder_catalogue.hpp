#pragma once
// The one road from a folder's files to the records served, taken by the
// start and by every later look alike: list → status → match with what is
// known (at the start, the index) → read what changed → skip lines → the
// records merged in order, newest first → index saved. The start is the
// first look; following the folder is the next ones, on the same state.
//
// After the start, a file is read only once its status (size, times,
// identity) has stayed the same for the settle time, so a recording still
// being written is neither shown half-written nor reported as bad. Files that
// have not changed for a while have their status taken in one look of
// several, so a change to an old recording shows a few looks later.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/folder.hpp"
#include "catalogue/index_file.hpp"
#include "catalogue/packed_file_status.hpp"
#include "catalogue/record_list.hpp"
#include "common/command_line.hpp"

namespace quellin {

// Records newest first, shared by the catalogue and what serves them; a list
// once made never changes.
using SharedRecords = std::shared_ptr<const RecordList>;

// A record that came, went or changed, by its Filename.
struct RecordChange {
    std::string filename;
    bool existedBefore = false;
    bool operator==(const RecordChange&) const = default;
};

struct LookResult {
    std::vector<RecordChange> changes;
    // Some change concerns a record without a Filename (no Info line).
    bool unnamed = false;
    // A "Skipping" line for each file read that yields no record, in name
    // order, joined by line feeds; empty when there is none.
    std::string skipLines;
    bool any() const { return unnamed || !changes.empty(); }
};

// What the start tells the console besides its skip lines.
struct FirstLook {
    std::size_t filesFound = 0;
    std::vector<Error> unlistedFolders;  // sub-folders that could not be listed
    std::string skipLines;
    std::optional<Error> indexNotSaved;
};

struct CatalogueSettings {
    FolderDepth depth = FolderDepth::TopOnly;
    std::int64_t settleNanoseconds = std::int64_t{defaultSettleSeconds} * 1'000'000'000;
    std::optional<IndexLocation> index;  // nothing: neither read nor written
};

class FolderCatalogue {
public:
    // `folder` must outlive the catalogue.
    FolderCatalogue(Folder& folder, CatalogueSettings settings);

    // The start: every file listed is taken as it is (the index answers for
    // those it holds unchanged), and the index is written when it learned
    // something. Fails only when the folder cannot be listed.
    Result<FirstLook> firstLook();

    // A later look: takes in the files that changed and have settled, and
    // what left. The index is written at most every few looks.
    LookResult look();

    // Newest first; records of the same moment in byte order of their file
    // names. Shared with whoever serves them: a look that changes them makes
    // a new list rather than changing this one.
    const SharedRecords& records() const { return records_; }

    std::size_t waitingFiles() const { return waiting_.size(); }
    std::size_t knownFiles() const { return files_.size(); }

private:
    // Kept for every file found, so kept small: a file with a record is
    // known by its record's slot, whose row holds its name; the few without
    // one hold their name, and the reason when it is their content's doing,
    // on the heap.
    struct Unrecorded {
        std::string name;
        std::string reason;  // empty: a failure to read, which is not kept
    };
    struct KnownFile {
        PackedFileStatus status;  // empty when it could not be taken
        std::unique_ptr<Unrecorded> unrecorded;  // when it yields no record
        RecordList::Slot slot = RecordList::noSlot;  // its record's in records_
        bool trusted = false;  // its status was taken long enough after its last change

        bool hasRecord() const { return slot != RecordList::noSlot; }
        // Whether the index keeps an entry for it.
        bool worthKeeping() const { return hasRecord() || !unrecorded->reason.empty(); }
    };
    using Files = std::vector<KnownFile>;  // byte order of name
    struct Waiting {
        std::optional<platform::FileStatus> status;
        platform::FileTime since;  // when the folder's clock first saw this status
    };
    struct Taken;  // the files one look takes in, and what left

    std::string_view nameOf(const KnownFile& file) const {
        return file.hasRecord() ? records_->file(file.slot) : std::string_view(file.unrecorded->name);
    }
    // The start tells no one what changed: it leaves out the changes, which
    // would be a name for every record.
    enum class Changes { Noted, LeftOut };
    LookResult takeIn(Taken& taken, platform::FileTime now, Changes changes);
    // Views of the records and states kept: valid until the next look.
    std::vector<IndexEntryRef> indexEntries() const;
    Result<void> saveIndex();

    Folder& folder_;
    CatalogueSettings settings_;
    Files files_;
    SharedRecords records_;
    std::map<std::string, Waiting, std::less<>> waiting_;  // new or changed files, not settled yet
    std::vector<IndexEntry> otherEntries_;  // sub-folders' entries that a top-only run keeps
    bool indexStale_ = false;
    int looksSinceSave_ = 0;
    std::size_t looks_ = 0;
};

}  // namespace quellin
