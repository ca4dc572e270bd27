/*
 * Fills a FileStatus from a single stat call, converting the system's types to fixed-width ones.
 */
#include "platform/file_status.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace quellin::platform {
namespace {

FileTime timeOf(const timespec& time) {
    return {static_cast<std::int64_t>(time.tv_sec), static_cast<std::uint32_t>(time.tv_nsec)};
}

}  // namespace

Result<FileStatus> fileStatus(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return fail("stat " + path + ": " + std::strerror(errno), std::error_code(errno, std::generic_category()));
    FileStatus result;
    // Pipes, sockets and devices become Other. A link never shows up as such, because stat reports
    // on its target.
    result.type = S_ISREG(status.st_mode)   ? FileType::Regular
                  : S_ISDIR(status.st_mode) ? FileType::Folder
                                            : FileType::Other;
    result.size = static_cast<std::int64_t>(status.st_size);
    result.modified = timeOf(status.st_mtim);
    result.changed = timeOf(status.st_ctim);
    // An inode number is unique only within its device, so both are kept.
    result.identity = {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
    return result;
}

}  // namespace quellin::platform
