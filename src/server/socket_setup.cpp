#include "server/socket_setup.hpp"

namespace quellin::server {
namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

constexpr int sendBufferBytes = 512 * 1024;

}  // namespace

boost::system::error_code prepareSocket(tcp::socket& socket) {
    boost::system::error_code ec;
    socket.set_option(tcp::no_delay(true), ec);
    // A fixed send buffer instead of the system's growing one: a client
    // that stops reading holds at most this much kernel memory, which
    // still keeps a loopback stream at full speed.
    socket.set_option(asio::socket_base::send_buffer_size(sendBufferBytes), ec);
    // File bodies are written by the system straight to the socket; it
    // must answer "would block" instead of holding a pool thread.
    socket.native_non_blocking(true, ec);
    if (ec) return ec;
    // Synchronous calls on this socket return at once instead of waiting.
    socket.non_blocking(true, ec);
    return ec;
}

}  // namespace quellin::server
