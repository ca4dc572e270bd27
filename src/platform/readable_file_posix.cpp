/*
 * Opens a path read-only and fills a ReadableFile from fstat on the same descriptor. The object
 * then owns that descriptor: a move hands it over and leaves -1 behind, and the destructor closes
 * it unless it is negative.
 */
#include "platform/readable_file.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace quellin::platform {
namespace {

// ENOTDIR counts as a missing file: in a.wav/b, where a.wav is a regular file, nothing can have
// that name.
std::error_code classify(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return std::make_error_code(std::errc::no_such_file_or_directory);
        case EACCES:
        case EPERM:
            return std::make_error_code(std::errc::permission_denied);
        default:
            return {error, std::system_category()};
    }
}

}  // namespace

Result<ReadableFile> ReadableFile::open(std::string_view relativePath) {
    // The view need not end in a null byte, but the system call needs one.
    std::string path(relativePath);
    // O_NONBLOCK: opening a FIFO that someone named x.wav must not hang the
    // connection; it does not change reads of regular files.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        int error = errno;
        return fail(std::strerror(error), classify(error));
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        // Saved before close, which may set errno itself.
        int error = errno;
        ::close(fd);
        return fail(std::strerror(error), {error, std::system_category()});
    }
    FileKind kind = S_ISREG(info.st_mode) ? FileKind::Regular
                    : S_ISDIR(info.st_mode) ? FileKind::Directory
                                            : FileKind::Other;
    return ReadableFile(fd, kind, static_cast<std::int64_t>(info.st_size), static_cast<std::int64_t>(info.st_mtime));
}

ReadableFile::ReadableFile(ReadableFile&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)),
      kind_(other.kind_),
      size_(other.size_),
      modifiedSeconds_(other.modifiedSeconds_) {}

ReadableFile& ReadableFile::operator=(ReadableFile&& other) noexcept {
    // Without this test, self-assignment would close the descriptor and then keep its stale
    // number.
    if (this != &other) {
        if (handle_ >= 0) ::close(static_cast<int>(handle_));
        handle_ = std::exchange(other.handle_, -1);
        kind_ = other.kind_;
        size_ = other.size_;
        modifiedSeconds_ = other.modifiedSeconds_;
    }
    return *this;
}

ReadableFile::~ReadableFile() {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

}  // namespace quellin::platform
