#pragma once
// The listening socket on 127.0.0.1, with the I/O context it belongs to.
#include <cstdint>
#include <memory>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "common/error.hpp"

namespace quellin::server {

struct Listener {
    std::unique_ptr<boost::asio::io_context> context;  // declared first: outlives the acceptor
    boost::asio::ip::tcp::acceptor acceptor;
    std::uint16_t port = 0;
};

// Binds 127.0.0.1:port only and listens with the system's usual backlog, so
// a connection made before serving starts waits instead of being refused.
// The error carries the system's text and, for a port that is taken,
// std::errc::address_in_use as its code on every system.
Result<Listener> listenOnLoopback(std::uint16_t port);

// findFreeListenerWith over real sockets, starting at `preferred`.
Result<Listener> findFreeListener(std::uint16_t preferred);

}  // namespace quellin::server
