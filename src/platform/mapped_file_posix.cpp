#include "platform/mapped_file.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/mapping_guard.hpp"

namespace quellin::platform {
namespace {

std::unexpected<Error> systemError(const char* operation, const std::string& path, int code) {
    return fail(std::string(operation) + " " + path + ": " + std::strerror(code));
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

void FileBytes::release() noexcept {
    if (shrank_ != nullptr) unguardMapping(std::exchange(shrank_, nullptr));
    if (mapping_ != nullptr) ::munmap(mapping_, mappedSize_);
    mapping_ = nullptr;
    mappedSize_ = 0;
    buffer_.clear();
    buffer_.shrink_to_fit();
}

Result<FileBytes> readWholeFile(const std::string& path) {
    // Non-blocking, so that a named pipe without a writer reads as empty
    // instead of stopping the whole run; regular files are unaffected.
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0) return systemError("open", path, errno);

    FileBytes bytes;
    struct stat status {};
    if (::fstat(file.get(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
        const auto size = static_cast<std::size_t>(status.st_size);
        // Mapping spares the copy that read() makes. (Populating the whole
        // mapping up front measured slower than the kernel's fault-around.)
        void* mapping = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.get(), 0);
        if (mapping != MAP_FAILED) {
            bytes.mapping_ = mapping;
            bytes.mappedSize_ = size;
            // Another program may cut the file short while it is read.
            bytes.shrank_ = guardMapping(mapping, size);
            if (bytes.shrank_ != nullptr) return bytes;
            bytes.release();
        }
    }

    // A device never ends (/dev/zero) or blocks (a terminal): not a recording.
    if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) return fail("read " + path + ": not a regular file");

    // Files that cannot be mapped (empty, special, or refused) are read.
    char chunk[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(file.get(), chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) continue;
            return systemError("read", path, errno);
        }
        if (got == 0) break;
        bytes.buffer_.append(chunk, static_cast<std::size_t>(got));
    }
    return bytes;
}

}  // namespace quellin::platform
