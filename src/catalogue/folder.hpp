#pragma once
// What the catalogue asks of the recordings folder: its listing, a file's
// status, the records its files hold, and the time. Passed in rather than
// taken from the process, so that the rules of following a folder (settling,
// changes, name order) run on a folder held in memory with a clock the test
// moves, and the program runs on the disk (DiskFolder).
#include <span>
#include <string>
#include <vector>

#include "catalogue/record.hpp"
#include "catalogue/recording_listing.hpp"
#include "common/command_line.hpp"
#include "common/error.hpp"
#include "platform/file_status.hpp"

namespace quellin {

class Folder {
public:
    virtual ~Folder() = default;

    // The recordings, names relative to the folder in ascending byte order.
    virtual Result<RecordingListing> list(FolderDepth depth) = 0;
    // Whether a sub-folder holds a recording (a bounded look).
    virtual bool subFoldersHoldRecordings() = 0;
    // How many recordings the folders directly below hold (their own files).
    virtual std::size_t recordingsOneLevelDown() = 0;
    // Called from several threads at once.
    virtual Result<platform::FileStatus> status(const std::string& name) const = 0;
    // Whether a writer still holds the file open, where the system tells.
    virtual bool beingWritten(const std::string& name) const = 0;
    // Opens and reads each named file to its outcome, in the names' order.
    virtual std::vector<Result<Record>> read(std::span<const std::string> names) = 0;
    // The clock that file times are compared with.
    virtual platform::FileTime now() const = 0;
};

}  // namespace quellin
