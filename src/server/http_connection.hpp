#pragma once
// One client connection, served asynchronously: HTTP/1.1 keep-alive and
// pipelining, bounded memory, and deadlines so that a client that sends or
// reads slowly, or not at all, only ever holds its own connection, and not
// for long.
#include <chrono>

#include <boost/asio/ip/tcp.hpp>

#include "server/connection_ends.hpp"
#include "server/connection_table.hpp"
#include "server/handler.hpp"

namespace quellin::server {

// Limits that keep one connection's memory small whatever the client sends.
inline constexpr std::size_t headerLimit = 16 * 1024;  // request line and fields: 431 beyond

struct ConnectionDeadlines {
    std::chrono::milliseconds idle{60'000};        // for the first byte of a request
    std::chrono::milliseconds requestHead{10'000};  // from that byte to the end of the head (and of a body)
    std::chrono::milliseconds sendStall{20'000};    // an answer that moves no byte for this long is dropped
    std::chrono::milliseconds closing{2'000};       // reading what a client still sends after the last answer
};

// Starts serving `socket` on its own strand; the connection lives on in its
// handlers, leaves `table` when it ends and counts why in `ends`.
void startConnection(boost::asio::ip::tcp::socket socket, const Handler& handler, ConnectionTable& table,
                     ConnectionEndCounts& ends, const ConnectionDeadlines& deadlines);

}  // namespace quellin::server
