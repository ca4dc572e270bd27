#pragma once
// How an accepted socket is set up before its connection reads from it.
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>

namespace quellin::server {

// No Nagle delay, a fixed send buffer, and non-blocking both for the
// system's own calls (files sent straight to the socket) and for Asio's
// synchronous ones. An error when the socket cannot serve that way.
boost::system::error_code prepareSocket(boost::asio::ip::tcp::socket& socket);

}  // namespace quellin::server
