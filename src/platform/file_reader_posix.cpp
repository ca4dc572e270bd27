/*
 * Opens a file for reading, refuses character and block devices, and owns the descriptor until it
 * is destroyed or moved from. Only regular files count as seekable and carry a size; a pipe gets
 * size 0. read advances the descriptor's own position, while readAt hands its offset to pread and
 * leaves that position alone, so the two can be mixed on a regular file.
 */
#include "platform/file_reader.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace quellin::platform {
namespace {

std::unexpected<Error> systemError(const char* operation, const std::string& path, int code) {
    return fail(std::string(operation) + " " + path + ": " + std::strerror(code),
                std::error_code(code, std::generic_category()));
}

}  // namespace

Result<FileReader> FileReader::open(const std::string& path) {
    // Non-blocking, so that a named pipe without a writer reads as empty
    // instead of stopping the whole run; regular files are unaffected.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return systemError("open", path, errno);
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        // Saved first, because close may overwrite errno.
        const int code = errno;
        ::close(fd);
        return systemError("stat", path, code);
    }
    if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) {
        ::close(fd);
        return fail("read " + path + ": not a regular file");
    }
    // Length 0 means up to the end of the file. The result is ignored, as reading works without
    // the advice.
    if (S_ISREG(status.st_mode)) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    const bool regular = S_ISREG(status.st_mode);
    return FileReader(fd, path, regular, regular ? static_cast<std::uint64_t>(status.st_size) : 0);
}

// The source is left with -1, so its destructor closes nothing.
FileReader::FileReader(FileReader&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), path_(std::move(other.path_)), seekable_(other.seekable_), size_(other.size_) {}

FileReader& FileReader::operator=(FileReader&& other) noexcept {
    // Without this test, assigning an object to itself would close the very descriptor it is to
    // keep.
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, -1);
        path_ = std::move(other.path_);
        seekable_ = other.seekable_;
        size_ = other.size_;
    }
    return *this;
}

FileReader::~FileReader() { close(); }

void FileReader::close() noexcept {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
    handle_ = -1;
}

Result<std::int64_t> FileReader::currentSize() const {
    struct stat status {};
    // size_ keeps its value from the opening, so the two differ once the file has grown or shrunk.
    if (::fstat(static_cast<int>(handle_), &status) != 0) return systemError("stat", path_, errno);
    return static_cast<std::int64_t>(status.st_size);
}

Result<std::size_t> FileReader::read(std::span<char> into) {
    for (;;) {
        const ssize_t got = ::read(static_cast<int>(handle_), into.data(), into.size());
        // A short count is passed on as it is; callers read on until they get 0.
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno == EINTR) continue;
        // A pipe whose writer has nothing more for now: what came is all.
        if (errno == EAGAIN) return std::size_t{0};
        return systemError("read", path_, errno);
    }
}

Result<std::size_t> FileReader::readAt(std::uint64_t offset, std::span<char> into) {
    std::size_t total = 0;
    while (total < into.size()) {
        // pread may deliver less than asked: with 100 bytes wanted and 60 received, the next round
        // asks for 40 at offset + 60.
        const ssize_t got = ::pread(static_cast<int>(handle_), into.data() + total, into.size() - total,
                                    static_cast<off_t>(offset + total));
        if (got < 0) {
            if (errno == EINTR) continue;
            return systemError("read", path_, errno);
        }
        // The end of the file; the total is 0 when the offset itself lies at or past it.
        if (got == 0) break;
        total += static_cast<std::size_t>(got);
    }
    return total;
}

}  // namespace quellin::platform
