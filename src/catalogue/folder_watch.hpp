#pragma once
// Following the recordings folder while the program serves: each look lists
// it and takes the files' status again, and reads only the files that are
// new or changed and have stopped changing (a recording still being written
// is left for a later look, so it is never read half-written). Files that
// have not changed for a while have their status taken in one look of
// several, so a change to an old recording shows a few looks later.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/catalogue_index.hpp"
#include "catalogue/index_file.hpp"
#include "catalogue/indexed_extraction.hpp"
#include "common/command_line.hpp"

namespace quellin {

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
    bool any() const { return unnamed || !changes.empty(); }
};

class FolderWatch {
public:
    // Starts from the start-up run's files. With an index location, the
    // index is kept up to date (written at most every `indexPause` looks).
    // `listedAt`: a moment before the status of `files` was taken.
    FolderWatch(FolderDepth depth, std::vector<FileState> files, platform::FileTime listedAt,
                std::optional<IndexLocation> index, std::vector<IndexEntry> otherEntries);

    // One look; writes a skip line for each file read that yields no record.
    LookResult look();

    // The records, newest first, in the order a start-up run gives them.
    std::vector<Record> records() const;

    std::size_t waitingFiles() const { return waiting_.size(); }
    std::size_t knownFiles() const { return known_.size(); }

private:
    struct Known {
        std::optional<platform::FileStatus> status;
        Result<Record> outcome = fail("not read");
        platform::FileTime takenAt;  // a moment before the status was taken
    };

    void saveIndex(platform::FileTime listedAt);

    FolderDepth depth_;
    std::map<std::string, Known, std::less<>> known_;
    // New or changed files and the status of their last look.
    std::map<std::string, std::optional<platform::FileStatus>, std::less<>> waiting_;
    std::optional<IndexLocation> index_;
    std::vector<IndexEntry> otherEntries_;  // sub-folders' entries a top-only run keeps
    bool indexStale_ = false;
    std::size_t looks_ = 0;
    int looksSinceSave_ = 0;
};

}  // namespace quellin
