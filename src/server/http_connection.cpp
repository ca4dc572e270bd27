#include "server/http_connection.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include <boost/asio/buffer.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>

#include "http/response_writer.hpp"
#include "platform/send_file.hpp"
#include "text/ascii.hpp"
#include "server/answer_framing.hpp"
#include "server/socket_setup.hpp"
#include "server/unreadable_request.hpp"

namespace quellin::server {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace beast_http = beast::http;
using asio::ip::tcp;
using boost::system::error_code;

namespace {

// The read buffer holds at most one header section plus what the client
// pipelined after it.
constexpr std::size_t readBufferLimit = headerLimit + 64 * 1024;
constexpr std::size_t firstReadSize = 4096;
// After the last answer, this much of what the client still sends is read
// and dropped, so closing does not reset the connection before the client
// has read the answer.
constexpr std::size_t drainLimit = 256 * 1024;

class Connection : public TrackedConnection, public std::enable_shared_from_this<Connection> {
public:
    Connection(tcp::socket socket, const Handler& handler, ConnectionTable& table, ConnectionEndCounts& ends,
               const ConnectionDeadlines& deadlines)
        : stream_(std::move(socket)),
          stallTimer_(stream_.get_executor()),
          buffer_(readBufferLimit),
          handler_(handler),
          table_(table),
          ends_(ends),
          deadlines_(deadlines) {}

    ~Connection() override {
        if (slot_) table_.remove(*slot_, *this);
        ends_.count(end_.value_or(ConnectionEnd::Failed));
    }

    // Runs on the accepting thread, before the connection's strand has work.
    void start() {
        try {
            slot_ = table_.add(weak_from_this());
            prepareAndWait();
        } catch (const std::bad_alloc&) {
            endBecause(ConnectionEnd::SetupFailed);
        }
    }

    void end() override {
        asio::post(stream_.get_executor(),
                   [self = shared_from_this()] { self->closeNow(ConnectionEnd::EndedToMakeRoom); });
    }

private:
    void prepareAndWait() {
        error_code ec = prepareSocket(stream_.socket());
        if (ec) return endBecause(ConnectionEnd::SetupFailed);
        // A client that sent its request with the connection has it read at
        // once, so it counts as reading a head, not as idle, from the start.
        std::size_t received = stream_.socket().read_some(buffer_.prepare(firstReadSize), ec);
        if (ec && ec != asio::error::would_block) return endBecause(readEnd(ec, ConnectionEnd::IdleTimeout));
        buffer_.commit(received);
        waitForRequest();
    }

    // The first reason given is the one counted: what follows from it (an
    // aborted read, say) is not another.
    void endBecause(ConnectionEnd why) {
        if (!end_) end_ = why;
    }

    // The handlers' shared owners go with the connection.
    void closeNow(ConnectionEnd why) {
        endBecause(why);
        error_code ignored;
        stallTimer_.cancel();
        stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream_.close();
    }

    // Waiting for a request: the idle deadline runs until its first byte.
    void waitForRequest() {
        if (skipBlankLines()) return startHead();
        // Until its first request a connection stays a newcomer, from its accept.
        if (snapshot().phase != ConnectionPhase::Opened) enterPhase(ConnectionPhase::Idle);
        stream_.expires_after(deadlines_.idle);
        stream_.async_read_some(buffer_.prepare(firstReadSize),
                                [self = shared_from_this()](error_code ec, std::size_t received) {
                                    if (ec) return self->closeNow(readEnd(ec, ConnectionEnd::IdleTimeout));
                                    self->buffer_.commit(received);
                                    self->waitForRequest();
                                });
    }

    // Empty lines before a request line are ignored (RFC 9112, 2.2). True
    // when a request's first byte is in the buffer.
    bool skipBlankLines() {
        auto bytes = buffer_.data();
        const char* data = static_cast<const char*>(bytes.data());
        std::size_t blank = 0;
        while (blank < bytes.size() && (data[blank] == '\r' || data[blank] == '\n')) ++blank;
        buffer_.consume(blank);
        return buffer_.size() > 0;
    }

    // From the first byte, the whole head must come within its deadline.
    void startHead() {
        enterPhase(ConnectionPhase::ReadingHead);
        stream_.expires_after(deadlines_.requestHead);
        parser_.emplace();
        parser_->header_limit(headerLimit);
        // The route's own limit is known only with the head (onHead).
        parser_->body_limit(Handler::largestBodyLimit);
        beast_http::async_read_header(stream_, buffer_, *parser_,
                                [self = shared_from_this()](error_code ec, std::size_t headBytes) {
                                    // The parser applies its limit to what one read
                                    // brought, not to a head that came in several.
                                    if (!ec && headBytes > headerLimit) ec = beast_http::error::header_limit;
                                    self->onHead(ec);
                                });
    }

    // Answers for requests that cannot be read; the connection closes after.
    bool answeredReadFailure(const error_code& ec) {
        auto bytes = buffer_.data();
        auto answerNow = answerToUnreadable(ec, {static_cast<const char*>(bytes.data()), bytes.size()});
        if (!answerNow) return false;
        endBecause(ConnectionEnd::ProtocolError);
        answer(std::move(*answerNow), http::BodyTransfer::Send, AfterAnswer::Close);
        return true;
    }

    void onHead(error_code ec) {
        if (ec) {
            if (!answeredReadFailure(ec)) closeNow(readEnd(ec, ConnectionEnd::RequestTimeout));
            return;
        }
        enterPhase(ConnectionPhase::Answering);
        // A body whose coding does not end in chunked has no knowable length:
        // reading on would take its bytes for the next request.
        if (parser_->get().count(beast_http::field::transfer_encoding) != 0 && !parser_->chunked()) {
            endBecause(ConnectionEnd::ProtocolError);
            return answer(http::badRequest(), http::BodyTransfer::Send, AfterAnswer::Close);
        }
        if (parser_->is_done()) return respond();
        // The body is read whole, within its route's limit: a longer one
        // declared is refused before a byte of it is read.
        const std::size_t limit = std::min(handler_.bodyLimit(parser_->get()), Handler::largestBodyLimit);
        if (auto declared = parser_->content_length(); declared && *declared > limit) {
            if (!answeredReadFailure(beast_http::error::body_limit)) closeNow(ConnectionEnd::ProtocolError);
            return;
        }
        parser_->body_limit(limit);
        if (expectsContinue(parser_->get())) {
            static constexpr std::string_view proceed = "HTTP/1.1 100 Continue\r\n\r\n";
            stream_.expires_after(deadlines_.requestHead);
            asio::async_write(stream_, asio::buffer(proceed.data(), proceed.size()),
                              [self = shared_from_this()](error_code ec, std::size_t) {
                                  if (ec) return self->closeNow(writeEnd(ec));
                                  self->readBody();
                              });
            return;
        }
        readBody();
    }

    void readBody() {
        stream_.expires_after(deadlines_.requestHead);
        beast_http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](error_code ec, std::size_t) {
            if (ec) {
                if (!self->answeredReadFailure(ec)) self->closeNow(readEnd(ec, ConnectionEnd::RequestTimeout));
                return;
            }
            self->respond();
        });
    }

    void respond() {
        const auto& request = parser_->get();
        http::Response response = handler_.answer(request, request.body());
        const AfterAnswer after = settleConnection(request, response);
        answer(std::move(response), bodyTransferFor(request), after);
    }

    // --- Writing an answer: text pieces gathered, file segments sent by the
    // system, every step under the send-progress deadline.

    void answer(http::Response response, http::BodyTransfer transfer, AfterAnswer after) {
        enterPhase(ConnectionPhase::Answering);
        if (after == AfterAnswer::Close) {
            endBecause(ConnectionEnd::ClosedAfterAnswer);
            if (response.find("Connection") == nullptr) response.add("Connection", "close");
        }
        response_ = std::move(response);
        after_ = after;
        head_ = http::serializeHeadNow(response_);
        sendBody_ = transfer == http::BodyTransfer::Send && !http::statusHasNoBody(response_.status);
        nextPiece_ = 0;
        pending_.clear();
        pending_.push_back(asio::buffer(head_));
        pendingOffset_ = 0;
        writeOn();
    }

    // Gathers text pieces up to the next file segment, then sends them.
    void writeOn() {
        while (sendBody_ && nextPiece_ < response_.body.size()) {
            const http::BodyPiece& piece = response_.body[nextPiece_];
            if (const auto* text = std::get_if<std::string_view>(&piece)) {
                pending_.push_back(asio::buffer(text->data(), text->size()));
            } else if (const auto* owned = std::get_if<std::string>(&piece)) {
                pending_.push_back(asio::buffer(*owned));
            } else {
                break;
            }
            ++nextPiece_;
        }
        if (!pending_.empty()) return writeText();
        if (sendBody_ && nextPiece_ < response_.body.size()) {
            const auto& segment = std::get<http::FileSegment>(response_.body[nextPiece_]);
            fileOffset_ = segment.offset;
            fileLeft_ = segment.length;
            ++nextPiece_;
            if (response_.generated) return sendGenerated();
            return sendFile();
        }
        finishAnswer();
    }

    void writeText() {
        // What is left of the gathered buffers, from pendingOffset_ on.
        std::vector<asio::const_buffer> left;
        std::size_t skip = pendingOffset_;
        for (const auto& buffer : pending_) {
            if (skip >= buffer.size()) {
                skip -= buffer.size();
                continue;
            }
            left.push_back(buffer + skip);
            skip = 0;
        }
        if (left.empty()) {
            pending_.clear();
            pendingOffset_ = 0;
            return writeOn();
        }
        stream_.expires_after(deadlines_.sendStall);
        stream_.async_write_some(left, [self = shared_from_this()](error_code ec, std::size_t written) {
            if (ec) return self->closeNow(writeEnd(ec));
            self->madeProgress();
            self->pendingOffset_ += written;
            self->writeText();
        });
    }

    void sendFile() {
        while (fileLeft_ > 0) {
            auto sent = platform::sendFileSome(stream_.socket().native_handle(), *response_.file, fileOffset_, fileLeft_);
            if (!sent) return closeNow(ConnectionEnd::WriteError);
            if (*sent == 0) return awaitWritable();
            madeProgress();
            fileOffset_ += *sent;
            fileLeft_ -= *sent;
        }
        writeOn();
    }

    // A converted recording: a piece is made, written, and only then the
    // next one made, so a client that stops reading costs one buffer.
    void sendGenerated() {
        if (fileLeft_ <= 0) return writeOn();
        constexpr std::size_t pieceBytes = 64 * 1024;
        generatedPiece_.resize(static_cast<std::size_t>(std::min<std::int64_t>(fileLeft_, pieceBytes)));
        const std::size_t made = response_.generated->readAt(fileOffset_, generatedPiece_.data(), generatedPiece_.size());
        if (made == 0) return closeNow(ConnectionEnd::Failed);  // the length was announced: cut short is all that is left
        generatedPiece_.resize(made);
        stream_.expires_after(deadlines_.sendStall);
        asio::async_write(stream_, asio::buffer(generatedPiece_), [self = shared_from_this()](error_code ec, std::size_t written) {
            if (ec) return self->closeNow(writeEnd(ec));
            self->madeProgress();
            self->fileOffset_ += static_cast<std::int64_t>(written);
            self->fileLeft_ -= static_cast<std::int64_t>(written);
            self->sendGenerated();
        });
    }

    void awaitWritable() {
        stallTimer_.expires_after(deadlines_.sendStall);
        stallTimer_.async_wait([self = shared_from_this()](error_code ec) {
            if (!ec) self->closeNow(ConnectionEnd::SendStalled);  // a reader that takes nothing is dropped
        });
        stream_.socket().async_wait(tcp::socket::wait_write, [self = shared_from_this()](error_code ec) {
            self->stallTimer_.cancel();
            if (ec) return self->closeNow(ConnectionEnd::WriteError);
            self->sendFile();
        });
    }

    void finishAnswer() {
        response_ = http::Response{};  // lets go of the file
        if (after_ == AfterAnswer::KeepOpen) return waitForRequest();
        error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        drained_ = 0;
        stream_.expires_after(deadlines_.closing);
        drain();
    }

    void drain() {
        buffer_.clear();
        stream_.async_read_some(buffer_.prepare(firstReadSize),
                                [self = shared_from_this()](error_code ec, std::size_t received) {
                                    self->drained_ += received;
                                    if (ec || self->drained_ >= drainLimit) {
                                        return self->closeNow(ConnectionEnd::ClosedAfterAnswer);
                                    }
                                    self->drain();
                                });
    }

    beast::tcp_stream stream_;
    asio::steady_timer stallTimer_;
    beast::flat_buffer buffer_;
    std::optional<beast_http::request_parser<beast_http::string_body>> parser_;
    const Handler& handler_;
    ConnectionTable& table_;
    ConnectionEndCounts& ends_;
    const ConnectionDeadlines& deadlines_;
    std::optional<ConnectionTable::Slot> slot_;
    std::optional<ConnectionEnd> end_;

    http::Response response_;
    AfterAnswer after_ = AfterAnswer::KeepOpen;
    std::string head_;
    bool sendBody_ = false;
    std::size_t nextPiece_ = 0;
    std::vector<asio::const_buffer> pending_;
    std::size_t pendingOffset_ = 0;
    std::int64_t fileOffset_ = 0;
    std::int64_t fileLeft_ = 0;
    std::vector<char> generatedPiece_;  // the piece of a converted recording being written
    std::size_t drained_ = 0;
};

}  // namespace

void startConnection(tcp::socket socket, const Handler& handler, ConnectionTable& table, ConnectionEndCounts& ends,
                     const ConnectionDeadlines& deadlines) {
    std::shared_ptr<Connection> connection;
    try {
        connection = std::make_shared<Connection>(std::move(socket), handler, table, ends, deadlines);
    } catch (const std::bad_alloc&) {
        // The socket closes with the half-made connection.
        ends.count(ConnectionEnd::SetupFailed);
        return;
    }
    connection->start();
}

}  // namespace quellin::server
