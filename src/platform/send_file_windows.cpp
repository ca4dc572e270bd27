#include "platform/send_file.hpp"

#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <array>

#include "platform/windows_text.hpp"

namespace quellin::platform {
namespace {

// The socket blocks unless someone made it non-blocking; then wait until it
// can take more instead of failing.
bool waitUntilWritable(SOCKET socket) {
    WSAPOLLFD entry{socket, POLLWRNORM, 0};
    while (true) {
        int ready = WSAPoll(&entry, 1, -1);
        if (ready > 0) return true;
        if (ready < 0) return false;
    }
}

Result<void> socketFailure() { return fail(systemMessage(static_cast<unsigned long>(WSAGetLastError()))); }

Result<void> sendAll(SOCKET socket, const char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        int sent = ::send(socket, data + done, static_cast<int>(size - done), 0);
        if (sent != SOCKET_ERROR) {
            done += static_cast<std::size_t>(sent);
        } else if (WSAGetLastError() == WSAEWOULDBLOCK) {
            if (!waitUntilWritable(socket)) return socketFailure();
        } else {
            return socketFailure();
        }
    }
    return {};
}

}  // namespace

// TransmitFile would spare the copy, but client editions of Windows run at
// most two transmissions at once system-wide and queue the rest: a paused
// audio element, whose connection stops taking data, would hold a slot for
// as long as it stays paused and stall the other listeners. A small buffer
// per connection has no such limit.
Result<void> sendFileRange(NativeSocket socket, const ReadableFile& file, std::int64_t offset, std::int64_t length) {
    const auto in = reinterpret_cast<HANDLE>(file.handle());
    const auto out = static_cast<SOCKET>(socket);
    std::array<char, 64 * 1024> buffer;
    std::int64_t remaining = length;
    while (remaining > 0) {
        const auto want = static_cast<DWORD>(std::min<std::int64_t>(remaining, buffer.size()));
        OVERLAPPED position{};  // the offset to read at; the handle itself is synchronous
        position.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
        position.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
        DWORD got = 0;
        if (!ReadFile(in, buffer.data(), want, &got, &position)) {
            const DWORD code = GetLastError();
            if (code != ERROR_HANDLE_EOF) return fail(systemMessage(code));
            got = 0;
        }
        if (got == 0) return fail("file ended before the range was sent");
        if (auto sent = sendAll(out, buffer.data(), got); !sent) return sent;
        offset += got;
        remaining -= got;
    }
    return {};
}

}  // namespace quellin::platform
