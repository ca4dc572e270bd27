#include "web/http_connection.hpp"

#include <array>

#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>

#include "web/ascii.hpp"
#include "web/request_handler.hpp"
#include "web/response_writer.hpp"

namespace quellin::web {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using asio::ip::tcp;

namespace {

// The read buffer holds at most one header section plus what the client
// pipelined after it.
constexpr std::size_t readBufferLimit = headerLimit + 64 * 1024;
// After an error answer, this much of what the client still sends is read
// and dropped, so closing does not reset the connection before the client
// has read the answer.
constexpr std::size_t drainLimit = 256 * 1024;

bool isParseError(const boost::system::error_code& ec) {
    return ec.category() == http::make_error_code(http::error::bad_target).category();
}

void closeGracefully(tcp::socket& socket) {
    boost::system::error_code ec;
    socket.shutdown(tcp::socket::shutdown_send, ec);
    std::array<char, 4096> scratch;
    std::size_t drained = 0;
    while (!ec && drained < drainLimit) drained += socket.read_some(asio::buffer(scratch), ec);
    socket.close(ec);
}

void answerAndClose(tcp::socket& socket, Response response) {
    response.add("Connection", "close");
    (void)writeResponse(socket, response, BodyTransfer::Send);
    closeGracefully(socket);
}

// The parser refuses every version but 1.0 and 1.1 alike; a well-formed
// other version ("HTTP/2.0") is told so, a garbled one is a bad request.
Response versionAnswer(const beast::flat_buffer& buffer) {
    auto bytes = buffer.data();
    std::string_view received(static_cast<const char*>(bytes.data()), bytes.size());
    std::string_view line = received.substr(0, received.find("\r\n"));
    std::string_view version = line.substr(line.rfind(' ') + 1);
    bool wellFormed = version.size() == 8 && version.starts_with("HTTP/") && version[5] >= '0' &&
                      version[5] <= '9' && version[6] == '.' && version[7] >= '0' && version[7] <= '9';
    if (!wellFormed) return badRequest();
    Response response = plainText(505, "505 HTTP Version Not Supported\n");
    response.connection = ConnectionAfter::Close;
    return response;
}

bool expectsContinue(const http::request_header<>& request) {
    auto expect = request.find(http::field::expect);
    return request.version() == 11 && expect != request.end() &&
           equalsIgnoringCase(std::string_view(expect->value().data(), expect->value().size()), "100-continue");
}

void serve(tcp::socket& socket, const Site& site) {
    boost::system::error_code ec;
    socket.set_option(tcp::no_delay(true), ec);
    beast::flat_buffer buffer(readBufferLimit);

    while (true) {
        http::request_parser<http::string_body> parser;
        parser.header_limit(headerLimit);
        parser.body_limit(bodyLimit);

        http::read_header(socket, buffer, parser, ec);
        if (ec == http::error::header_limit || ec == http::error::buffer_overflow) {
            return answerAndClose(socket, plainText(431, "431 Request Header Fields Too Large\n"));
        }
        if (ec == http::error::end_of_stream || ec == http::error::partial_message) return;
        if (ec == http::error::body_limit) return answerAndClose(socket, plainText(413, "413 Request Entity Too Large\n"));
        if (ec == http::error::bad_version) return answerAndClose(socket, versionAnswer(buffer));
        if (isParseError(ec)) return answerAndClose(socket, badRequest());
        if (ec) return;

        // A body whose coding does not end in chunked has no knowable length:
        // reading on would take its bytes for the next request.
        if (parser.get().count(http::field::transfer_encoding) != 0 && !parser.chunked()) {
            return answerAndClose(socket, badRequest());
        }

        if (!parser.is_done()) {
            // The routes take no body: a small one is read and dropped.
            if (expectsContinue(parser.get())) {
                static constexpr std::string_view proceed = "HTTP/1.1 100 Continue\r\n\r\n";
                asio::write(socket, asio::buffer(proceed.data(), proceed.size()), ec);
                if (ec) return;
            }
            http::read(socket, buffer, parser, ec);
            if (ec == http::error::body_limit) {
                return answerAndClose(socket, plainText(413, "413 Request Entity Too Large\n"));
            }
            if (ec == http::error::end_of_stream || ec == http::error::partial_message) return;
            if (isParseError(ec)) return answerAndClose(socket, badRequest());
            if (ec) return;
        }

        const http::request<http::string_body>& request = parser.get();
        Response response = handleRequest(site, request);
        bool keepAlive = request.keep_alive() && response.connection == ConnectionAfter::KeepOpen;
        if (!keepAlive) {
            response.add("Connection", "close");
        } else if (request.version() == 10) {
            response.add("Connection", "keep-alive");
        }
        auto transfer = request.method() == http::verb::head ? BodyTransfer::HeadOnly : BodyTransfer::Send;
        if (!writeResponse(socket, response, transfer)) return;
        if (!keepAlive) return closeGracefully(socket);
    }
}

}  // namespace

void serveConnection(tcp::socket socket, const Site& site) noexcept {
    try {
        serve(socket, site);
    } catch (...) {
        // Out of memory or a library failure: only this connection ends.
    }
}

}  // namespace quellin::web
