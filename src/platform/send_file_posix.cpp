#include "platform/send_file.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/sendfile.h>
#endif

namespace quellin::platform {
namespace {

// A socket put into non-blocking mode by the networking library answers
// EAGAIN; wait until it can take more instead of failing.
bool waitUntilWritable(NativeSocket socket) {
    pollfd entry{socket, POLLOUT, 0};
    while (true) {
        int ready = ::poll(&entry, 1, -1);
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
    }
}

Result<void> failure(int error) { return fail(std::strerror(error)); }

}  // namespace

#if defined(__linux__)

Result<void> sendFileRange(NativeSocket socket, const ReadableFile& file, std::int64_t offset, std::int64_t length) {
    int in = static_cast<int>(file.handle());
    off_t position = static_cast<off_t>(offset);
    std::int64_t remaining = length;
    while (remaining > 0) {
        std::size_t chunk = static_cast<std::size_t>(std::min<std::int64_t>(remaining, 1 << 30));
        ssize_t sent = ::sendfile(socket, in, &position, chunk);
        if (sent > 0) {
            remaining -= sent;
        } else if (sent == 0) {
            return fail("file ended before the range was sent");
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!waitUntilWritable(socket)) return failure(errno);
        } else if (errno != EINTR) {
            return failure(errno);
        }
    }
    return {};
}

#else

Result<void> sendFileRange(NativeSocket socket, const ReadableFile& file, std::int64_t offset, std::int64_t length) {
#if defined(MSG_NOSIGNAL)
    constexpr int sendFlags = MSG_NOSIGNAL;
#else
    constexpr int sendFlags = 0;
#endif
    int in = static_cast<int>(file.handle());
    std::array<char, 64 * 1024> buffer;
    std::int64_t remaining = length;
    while (remaining > 0) {
        std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(remaining, buffer.size()));
        ssize_t got = ::pread(in, buffer.data(), want, static_cast<off_t>(offset));
        if (got == 0) return fail("file ended before the range was sent");
        if (got < 0) {
            if (errno == EINTR) continue;
            return failure(errno);
        }
        std::size_t done = 0;
        while (done < static_cast<std::size_t>(got)) {
            ssize_t sent = ::send(socket, buffer.data() + done, static_cast<std::size_t>(got) - done, sendFlags);
            if (sent >= 0) {
                done += static_cast<std::size_t>(sent);
            } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
                if (!waitUntilWritable(socket)) return failure(errno);
            } else if (errno != EINTR) {
                return failure(errno);
            }
        }
        offset += got;
        remaining -= got;
    }
    return {};
}

#endif

}  // namespace quellin::platform
