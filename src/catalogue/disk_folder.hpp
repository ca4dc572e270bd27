#pragma once
// The recordings folder on the disk, through the platform layer.
#include <string>

#include "catalogue/folder.hpp"

namespace quellin {

class DiskFolder final : public Folder {
public:
    // `path`: "." for the working folder, or a folder's absolute path.
    explicit DiskFolder(std::string path) : path_(std::move(path)) {}

    const std::string& path() const { return path_; }
    // What names the folder's index.
    Result<std::string> absolutePath() const;

    Result<RecordingListing> list(FolderDepth depth) override;
    bool subFoldersHoldRecordings() override;
    std::size_t recordingsOneLevelDown() override;
    Result<platform::FileStatus> status(const std::string& name) const override;
    bool beingWritten(const std::string& name) const override;
    std::vector<Result<Record>> read(std::span<const std::string> names) override;
    platform::FileTime now() const override;

private:
    std::string path_;
};

}  // namespace quellin
