#include "platform/send_file.hpp"

#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <array>

#include "platform/windows_text.hpp"

namespace quellin::platform {

// TransmitFile would spare the copy, but client editions of Windows run at
// most two transmissions at once system-wide and queue the rest: a paused
// audio element, whose connection stops taking data, would hold a slot for
// as long as it stays paused and stall the other listeners. A small buffer
// per call has no such limit; bytes the socket does not take now are read
// again on the next call.
Result<std::int64_t> sendFileSome(NativeSocket socket, const ReadableFile& file, std::int64_t offset,
                                  std::int64_t length) {
    const auto in = reinterpret_cast<HANDLE>(file.handle());
    const auto out = static_cast<SOCKET>(socket);
    std::array<char, 64 * 1024> buffer;
    const auto want = static_cast<DWORD>(std::min<std::int64_t>(length, buffer.size()));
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
    const int sent = ::send(out, buffer.data(), static_cast<int>(got), 0);
    if (sent != SOCKET_ERROR) return sent;
    const int code = WSAGetLastError();
    if (code == WSAEWOULDBLOCK) return 0;
    return fail(systemMessage(static_cast<unsigned long>(code)));
}

}  // namespace quellin::platform
