#pragma once
// Streams part of an open file to a connected socket without holding it in
// memory: zero-copy where the system offers it, else a small bounded buffer.
#include <cstdint>

#include "common/error.hpp"
#include "platform/native_socket.hpp"
#include "platform/readable_file.hpp"

namespace quellin::platform {

// Blocks until `length` bytes from `offset` are sent. Fails when the peer
// goes away or the file ends early (it shrank after it was opened); the
// connection cannot be used for another response then.
Result<void> sendFileRange(NativeSocket socket, const ReadableFile& file, std::int64_t offset, std::int64_t length);

}  // namespace quellin::platform
