/*
 * Sorts the error codes of reads and writes into the answer a client still gets and the reason its
 * connection ended. No state is kept, and the code alone decides, except for a refused version,
 * where the received bytes choose between 505 and 400.
 */
#include "server/unreadable_request.hpp"

#include <boost/asio/error.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/error.hpp>

namespace quellin::server {
namespace asio = boost::asio;
namespace beast_http = boost::beast::http;
using boost::system::error_code;

namespace {

// Beast's HTTP errors share one category, so any of them would serve to fetch it; bad_target has
// no special role.
bool isParseError(const error_code& ec) {
    return ec.category() == beast_http::make_error_code(beast_http::error::bad_target).category();
}

// The parser refuses every version but 1.0 and 1.1 alike; a well-formed
// other version ("HTTP/2.0") is told so, a garbled one is a bad request.
http::Response versionAnswer(std::string_view received) {
    std::string_view line = received.substr(0, received.find("\r\n"));
    // "GET / HTTP/2.0" leaves "HTTP/2.0", eight characters, and gets 505; "HTTP/2" has six and
    // gets 400. Without a space, rfind gives npos, adding 1 wraps to 0, and the whole line is
    // tested.
    std::string_view version = line.substr(line.rfind(' ') + 1);
    bool wellFormed = version.size() == 8 && version.starts_with("HTTP/") && version[5] >= '0' &&
                      version[5] <= '9' && version[6] == '.' && version[7] >= '0' && version[7] <= '9';
    if (!wellFormed) return http::badRequest();
    return http::plainText(505, "505 HTTP Version Not Supported\n");
}

}  // namespace

std::optional<http::Response> answerToUnreadable(const error_code& ec, std::string_view received) {
    // The limits and the version come before the general test below, which would match them too
    // and answer 400.
    if (ec == beast_http::error::header_limit || ec == beast_http::error::buffer_overflow) {
        return http::plainText(431, "431 Request Header Fields Too Large\n");
    }
    if (ec == beast_http::error::body_limit) return http::plainText(413, "413 Request Entity Too Large\n");
    if (ec == beast_http::error::bad_version) return versionAnswer(received);
    // These two belong to the parser's category as well, but mean that the stream ended, between
    // messages or inside one.
    if (isParseError(ec) && ec != beast_http::error::end_of_stream && ec != beast_http::error::partial_message) {
        return http::badRequest();
    }
    return std::nullopt;  // the client went away or ran out of time
}

ConnectionEnd readEnd(const error_code& ec, ConnectionEnd timeout) {
    // The timeout code is the same whichever deadline ran out, so the caller has to say which
    // reason applies.
    if (ec == boost::beast::error::timeout) return timeout;
    if (ec == asio::error::eof || ec == beast_http::error::end_of_stream || ec == beast_http::error::partial_message ||
        ec == asio::error::connection_reset || ec == asio::error::connection_aborted) {
        return ConnectionEnd::ClosedByPeer;
    }
    return ConnectionEnd::ReadError;
}

ConnectionEnd writeEnd(const error_code& ec) {
    return ec == boost::beast::error::timeout ? ConnectionEnd::SendStalled : ConnectionEnd::WriteError;
}

}  // namespace quellin::server
