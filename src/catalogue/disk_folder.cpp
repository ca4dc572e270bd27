/*
 * Answers the folder questions of the catalogue from the disk, joining the stored path to each
 * name and handing the work to the platform layer and the free catalogue functions.
 */
#include "catalogue/disk_folder.hpp"

#include <chrono>

#include "catalogue/batch_extraction.hpp"
#include "platform/working_folder.hpp"
#include "platform/write_in_progress.hpp"

namespace quellin {

Result<std::string> DiskFolder::absolutePath() const {
    if (path_ == ".") return platform::workingFolderPath();
    return path_;
}

Result<RecordingListing> DiskFolder::list(FolderDepth depth) { return listRecordings(path_, depth); }

// The qualified name reaches the free function; unqualified, the lookup would stop at this member.
bool DiskFolder::subFoldersHoldRecordings() { return quellin::subFoldersHoldRecordings(path_); }

std::size_t DiskFolder::recordingsOneLevelDown() { return quellin::recordingsOneLevelDown(path_); }

Result<platform::FileStatus> DiskFolder::status(const std::string& name) const {
    return platform::fileStatus(pathInFolder(path_, name));
}

bool DiskFolder::beingWritten(const std::string& name) const {
    return platform::openForWritingElsewhere(pathInFolder(path_, name));
}

std::vector<Result<Record>> DiskFolder::read(std::span<const std::string> names) { return extractFiles(path_, names); }

platform::FileTime DiskFolder::now() const {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    // The clock's own tick differs between platforms, so it is fixed to nanoseconds before the
    // split: 1'500'000'000 becomes {1, 500'000'000}.
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
    return {nanoseconds / 1'000'000'000, static_cast<std::uint32_t>(nanoseconds % 1'000'000'000)};
}

}  // namespace quellin
