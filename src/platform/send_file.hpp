#pragma once
// Streams part of an open file to a connected, non-blocking socket without
// holding it in memory: zero-copy where the system offers it, else a small
// bounded buffer.
#include <cstdint>

#include "common/error.hpp"
#include "platform/native_socket.hpp"
#include "platform/readable_file.hpp"

namespace quellin::platform {

// Sends what the socket takes now of `length` bytes (> 0) from `offset`,
// without waiting: the count sent, 0 when the socket can take nothing until
// it becomes writable again. Fails when the peer has gone away or the file
// ends early (it shrank after it was opened).
Result<std::int64_t> sendFileSome(NativeSocket socket, const ReadableFile& file, std::int64_t offset,
                                  std::int64_t length);

}  // namespace quellin::platform
