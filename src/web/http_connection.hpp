#pragma once
// One client connection, served on the calling thread until the client closes
// it: HTTP/1.1 keep-alive and pipelining, no time limits, bounded memory.
#include <boost/asio/ip/tcp.hpp>

#include "web/site.hpp"

namespace quellin::web {

// Limits that keep one connection's memory small whatever the client sends.
inline constexpr std::size_t headerLimit = 16 * 1024;  // request line and fields: 431 beyond
inline constexpr std::size_t bodyLimit = 64 * 1024;    // request bodies are read and dropped: 413 beyond

// Never throws; every failure ends this connection only.
void serveConnection(boost::asio::ip::tcp::socket socket, const Site& site) noexcept;

}  // namespace quellin::web
