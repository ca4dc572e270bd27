#pragma once
// Writes a prepared response to a connected socket: the head, then the body
// pieces, file segments straight from disk.
#include <string>

#include <boost/asio/ip/tcp.hpp>

#include "common/error.hpp"
#include "web/response.hpp"

namespace quellin::web {

enum class BodyTransfer { Send, HeadOnly };  // HeadOnly answers HEAD: same fields, no body

// The status line and header fields, with Date and Content-Length added.
std::string serializeHead(const Response& response, std::string_view date);

Result<void> writeResponse(boost::asio::ip::tcp::socket& socket, const Response& response, BodyTransfer transfer);

}  // namespace quellin::web
