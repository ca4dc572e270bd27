#pragma once
// What the catalogue learned about each recording, kept between runs so that
// a file which has not changed is not read again. The outcome of a file is
// its record, or the reason it yields none; failures to read are never kept,
// since the next attempt may succeed.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/record.hpp"
#include "common/error.hpp"
#include "platform/file_status.hpp"

namespace quellin {

struct IndexEntry {
    std::string name;  // path below the recordings folder, "/" between parts
    platform::FileStatus status;  // as taken before the file was read
    std::optional<Record> record;
    std::string skipReason;  // when there is no record

    bool operator==(const IndexEntry&) const = default;
};

struct CatalogueIndex {
    std::string folder;         // the recordings folder's absolute path
    std::uint64_t zone = 0;     // timeZoneFingerprint() when Date and Time were made
    std::vector<IndexEntry> entries;  // ascending byte order of name, names unique

    bool operator==(const CatalogueIndex&) const = default;
};

// Whether an entry made from `known` may stand for a file now found with
// `current`: the same size, both times to the nanosecond and the same file.
bool unchangedFile(const platform::FileStatus& known, const platform::FileStatus& current);

// An entry as the writer takes it: views of what the catalogue holds, so
// that writing the index copies no record.
struct IndexEntryRef {
    std::string_view name;
    platform::FileStatus status;
    std::optional<RecordView> record;  // none: the file yields no record
    std::string_view skipReason;
};

// The bytes of the index file: a header (format name, version, body length
// and checksum) and the body. `entries` in ascending byte order of name.
std::string encodeIndex(std::string_view folder, std::uint64_t zone, std::span<const IndexEntryRef> entries);
std::string encodeIndex(const CatalogueIndex& index);

// The most bytes an index file may hold for a folder at `folder` whose
// listing has `files` names of `nameBytes` bytes in all: a generous bound on
// each entry (every text of its record at its longest, the name twice), so
// that a larger file is refused before it is read. A folder listed without
// its sub-folders may have an index that still holds theirs: the bound per
// entry is far above a real entry's size (some 200 bytes), so it holds them too.
std::uint64_t indexBytesBound(std::string_view folder, std::size_t files, std::uint64_t nameBytes);

// An index file read in place. The whole file is checked when it is taken,
// but an outcome is turned into a record only for a file that uses it: a
// start on an unchanged folder then copies each record once, not three times.
class IndexView {
public:
    // Kept for every entry while a start runs, so kept small: the status is
    // read from the bytes again when it is asked for (status()).
    struct Entry {
        std::string_view name;  // into the bytes; its status follows it there
        std::size_t outcomeAt = 0;  // where the entry's outcome starts in the body
    };

    // Nothing for bytes that are not a whole index of the current version.
    static std::optional<IndexView> parse(std::string bytes);

    std::string_view folder() const { return folder_; }
    std::uint64_t zone() const { return zone_; }
    std::span<const Entry> entries() const { return entries_; }
    // The file's status when the entry was made.
    platform::FileStatus status(const Entry& entry) const;
    // The entry's record, or the reason its file yields none as the error.
    Result<Record> outcome(const Entry& entry) const;
    // The same without a copy: the record as views into the index's bytes,
    // or nothing, and then skipReason says why.
    std::optional<RecordView> recordOf(const Entry& entry) const;
    std::string_view skipReason(const Entry& entry) const;
    IndexEntry wholeEntry(const Entry& entry) const;

private:
    std::unique_ptr<const std::string> bytes_;  // on the heap: the views below point into it
    std::string_view body_;
    std::string_view folder_;
    std::uint64_t zone_ = 0;
    std::vector<Entry> entries_;  // ascending byte order of name, names unique
};

// Record Date and Time depend on the local time zone: an index made under
// other zone rules is not used.
std::uint64_t timeZoneFingerprint();

// The index file's name in the cache folder: a hash of the recordings
// folder's absolute path.
std::string indexFileName(std::string_view folder);

}  // namespace quellin
