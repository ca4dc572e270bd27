/*
 * Turns a prepared response into bytes on a socket, blocking until they are written or a step
 * fails. The head is built first and heads a list of pending buffers; text pieces join that list,
 * and a file segment forces the list out before its own bytes are sent. The first failure ends the
 * write and is returned, possibly after part of the answer has gone out.
 */
#include "web/response_writer.hpp"

#include <chrono>
#include <vector>

#include <boost/asio/buffer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/status.hpp>

#include "platform/send_file.hpp"
#include "web/http_date.hpp"

namespace quellin::web {
namespace asio = boost::asio;

std::string serializeHead(const Response& response, std::string_view date) {
    auto reason = boost::beast::http::obsolete_reason(static_cast<boost::beast::http::status>(response.status));
    std::string head = "HTTP/1.1 " + std::to_string(response.status) + " ";
    head.append(reason.data(), reason.size());
    head += "\r\n";
    for (const auto& [name, value] : response.headers) {
        head += name;
        head += ": ";
        head += value;
        head += "\r\n";
    }
    if (!date.empty()) {
        head += "Date: ";
        head += date;
        head += "\r\n";
    }
    // The length comes from the body pieces, not from what is sent, so a HEAD answer carries the
    // same value as the full one.
    if (!statusHasNoBody(response.status)) head += "Content-Length: " + std::to_string(bodyLength(response.body)) + "\r\n";
    head += "\r\n";
    return head;
}

Result<void> writeResponse(asio::ip::tcp::socket& socket, const Response& response, BodyTransfer transfer) {
    auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    // If the date cannot be formatted, the empty text makes serializeHead leave the Date field
    // out.
    std::string head = serializeHead(response, formatHttpDate(now.count()).value_or(""));

    // Text goes out in gathered writes; each file segment in between is sent
    // by the platform from the file itself.
    std::vector<asio::const_buffer> pending{asio::buffer(head)};
    // The buffers only point at `head` and the response's text, so both must stay unchanged until
    // this has run. Clearing the list keeps the next call from sending the same bytes twice.
    auto flush = [&]() -> Result<void> {
        boost::system::error_code ec;
        asio::write(socket, pending, ec);
        pending.clear();
        if (ec) return fail(ec.message());
        return {};
    };

    bool sendBody = transfer == BodyTransfer::Send && !statusHasNoBody(response.status);
    if (sendBody) {
        for (const BodyPiece& piece : response.body) {
            if (const auto* text = std::get_if<std::string_view>(&piece)) {
                pending.push_back(asio::buffer(text->data(), text->size()));
            } else if (const auto* owned = std::get_if<std::string>(&piece)) {
                pending.push_back(asio::buffer(*owned));
            } else {
                const auto& segment = std::get<FileSegment>(piece);
                // What is pending precedes this segment in the body, so it has to reach the socket
                // first.
                if (auto flushed = flush(); !flushed) return flushed;
                if (!response.file) return fail("response has no file to send");
                auto sent = platform::sendFileRange(socket.native_handle(), *response.file, segment.offset,
                                                    segment.length);
                if (!sent) return sent;
            }
        }
    }
    // Sends the text after the last file segment, or the head alone when no body is due.
    return flush();
}

}  // namespace quellin::web
