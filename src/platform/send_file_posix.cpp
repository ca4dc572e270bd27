/*
 * Sends one piece of a file to a non-blocking socket, with sendfile on Linux and with pread and
 * send through a stack buffer elsewhere. Both take the read position from the caller and leave the
 * descriptor's own position alone, so the caller must advance the offset by the count returned.
 */
#include "platform/send_file.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/sendfile.h>
#endif

namespace quellin::platform {
namespace {

std::unexpected<Error> failure(int error) {
    return fail(std::strerror(error), std::error_code(error, std::generic_category()));
}

std::unexpected<Error> fileEnded() { return fail("file ended before the range was sent"); }

}  // namespace

#if defined(__linux__)

Result<std::int64_t> sendFileSome(NativeSocket socket, const ReadableFile& file, std::int64_t offset,
                                  std::int64_t length) {
    const int in = static_cast<int>(file.handle());
    off_t position = static_cast<off_t>(offset);
    // At most 1 GiB per call: with 3 GiB left, this asks for the first one, and the caller comes
    // back for the rest.
    const std::size_t chunk = static_cast<std::size_t>(std::min<std::int64_t>(length, 1 << 30));
    while (true) {
        const ssize_t sent = ::sendfile(socket, in, &position, chunk);
        if (sent > 0) return sent;
        // As the length is above zero, a count of zero means the offset is at or past the end of
        // the file.
        if (sent == 0) return fileEnded();
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        // Only an interrupted call goes round again.
        if (errno != EINTR) return failure(errno);
    }
}

#else

Result<std::int64_t> sendFileSome(NativeSocket socket, const ReadableFile& file, std::int64_t offset,
                                  std::int64_t length) {
#if defined(MSG_NOSIGNAL)
    // Sending to a closed peer then gives EPIPE instead of raising SIGPIPE.
    constexpr int sendFlags = MSG_NOSIGNAL;
#else
    constexpr int sendFlags = 0;
#endif
    const int in = static_cast<int>(file.handle());
    std::array<char, 64 * 1024> buffer;
    const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(length, buffer.size()));
    ssize_t got;
    do {
        got = ::pread(in, buffer.data(), want, static_cast<off_t>(offset));
    } while (got < 0 && errno == EINTR);
    if (got < 0) return failure(errno);
    if (got == 0) return fileEnded();
    // Bytes the socket does not take now are read again on the next call.
    while (true) {
        // May take only part of the buffer; the smaller count is returned as it is.
        const ssize_t sent = ::send(socket, buffer.data(), static_cast<std::size_t>(got), sendFlags);
        if (sent >= 0) return sent;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        if (errno != EINTR) return failure(errno);
    }
}

#endif

}  // namespace quellin::platform
