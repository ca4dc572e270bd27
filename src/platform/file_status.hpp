#pragma once
// What the catalogue index compares to tell whether a file may have changed
// since it was last read: size, times and the file's identity, following
// symbolic links (the content read is the target's).
#include <cstdint>
#include <string>

#include "common/error.hpp"

namespace quellin::platform {

struct FileTime {
    std::int64_t seconds = 0;      // since 1970-01-01 UTC
    std::uint32_t nanoseconds = 0;  // 0 where the file system keeps less
    bool operator==(const FileTime&) const = default;
    auto operator<=>(const FileTime&) const = default;
};

// Device and inode; on Windows the volume serial number and the file index.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    bool operator==(const FileIdentity&) const = default;
    auto operator<=>(const FileIdentity&) const = default;
};

enum class FileType { Regular, Folder, Other };

struct FileStatus {
    FileType type = FileType::Other;
    std::int64_t size = 0;
    FileTime modified;
    // The status change time (POSIX ctime, NTFS change time): it moves on
    // every write even when a tool puts the modification time back.
    FileTime changed;
    FileIdentity identity;
    bool operator==(const FileStatus&) const = default;
};

Result<FileStatus> fileStatus(const std::string& path);

}  // namespace quellin::platform
