#include "server/http_connection.hpp"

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

#include "http/ascii.hpp"
#include "http/response_writer.hpp"
#include "platform/send_file.hpp"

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
constexpr int sendBufferBytes = 512 * 1024;
// After the last answer, this much of what the client still sends is read
// and dropped, so closing does not reset the connection before the client
// has read the answer.
constexpr std::size_t drainLimit = 256 * 1024;

bool isParseError(const error_code& ec) {
    return ec.category() == beast_http::make_error_code(beast_http::error::bad_target).category();
}

// The parser refuses every version but 1.0 and 1.1 alike; a well-formed
// other version ("HTTP/2.0") is told so, a garbled one is a bad request.
http::Response versionAnswer(const beast::flat_buffer& buffer) {
    auto bytes = buffer.data();
    std::string_view received(static_cast<const char*>(bytes.data()), bytes.size());
    std::string_view line = received.substr(0, received.find("\r\n"));
    std::string_view version = line.substr(line.rfind(' ') + 1);
    bool wellFormed = version.size() == 8 && version.starts_with("HTTP/") && version[5] >= '0' &&
                      version[5] <= '9' && version[6] == '.' && version[7] >= '0' && version[7] <= '9';
    if (!wellFormed) return http::badRequest();
    return http::plainText(505, "505 HTTP Version Not Supported\n");
}

bool expectsContinue(const beast_http::request_header<>& request) {
    auto expect = request.find(beast_http::field::expect);
    return request.version() == 11 && expect != request.end() &&
           http::equalsIgnoringCase(std::string_view(expect->value().data(), expect->value().size()), "100-continue");
}

enum class AfterAnswer { KeepOpen, Close };

class Connection : public TrackedConnection, public std::enable_shared_from_this<Connection> {
public:
    Connection(tcp::socket socket, const Handler& handler, ConnectionTable& table, const ConnectionDeadlines& deadlines)
        : stream_(std::move(socket)),
          stallTimer_(stream_.get_executor()),
          buffer_(readBufferLimit),
          handler_(handler),
          table_(table),
          deadlines_(deadlines) {}

    ~Connection() override {
        if (slot_) table_.remove(*slot_, *this);
    }

    // Runs on the accepting thread, before the connection's strand has work.
    void start() {
        slot_ = table_.add(weak_from_this());
        error_code ec;
        stream_.socket().set_option(tcp::no_delay(true), ec);
        // A fixed send buffer instead of the system's growing one: a client
        // that stops reading holds at most this much kernel memory, which
        // still keeps a loopback stream at full speed.
        stream_.socket().set_option(asio::socket_base::send_buffer_size(sendBufferBytes), ec);
        // File bodies are written by the system straight to the socket; it
        // must answer "would block" instead of holding a pool thread.
        stream_.socket().native_non_blocking(true, ec);
        if (ec) return;
        // Synchronous calls on this socket return at once instead of waiting.
        stream_.socket().non_blocking(true, ec);
        if (ec) return;
        // A client that sent its request with the connection has it read at
        // once, so it counts as reading a head, not as idle, from the start.
        std::size_t received = stream_.socket().read_some(buffer_.prepare(firstReadSize), ec);
        if (ec && ec != asio::error::would_block) return;
        buffer_.commit(received);
        waitForRequest();
    }

    void end() override {
        asio::post(stream_.get_executor(), [self = shared_from_this()] { self->closeNow(); });
    }

private:
    // Errors are not reported anywhere: a failed connection just ends, and the
    // handlers' shared owners go with it.
    void closeNow() {
        error_code ignored;
        stallTimer_.cancel();
        stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream_.close();
    }

    // Waiting for a request: the idle deadline runs until its first byte.
    void waitForRequest() {
        if (skipBlankLines()) return startHead();
        enterPhase(ConnectionPhase::Idle);
        stream_.expires_after(deadlines_.idle);
        stream_.async_read_some(buffer_.prepare(firstReadSize),
                                [self = shared_from_this()](error_code ec, std::size_t received) {
                                    if (ec) return self->closeNow();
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
        parser_->body_limit(bodyLimit);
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
        if (ec == beast_http::error::header_limit || ec == beast_http::error::buffer_overflow) {
            answer(http::plainText(431, "431 Request Header Fields Too Large\n"), http::BodyTransfer::Send, AfterAnswer::Close);
        } else if (ec == beast_http::error::body_limit) {
            answer(http::plainText(413, "413 Request Entity Too Large\n"), http::BodyTransfer::Send, AfterAnswer::Close);
        } else if (ec == beast_http::error::bad_version) {
            answer(versionAnswer(buffer_), http::BodyTransfer::Send, AfterAnswer::Close);
        } else if (isParseError(ec) && ec != beast_http::error::end_of_stream && ec != beast_http::error::partial_message) {
            answer(http::badRequest(), http::BodyTransfer::Send, AfterAnswer::Close);
        } else {
            return false;  // the client went away or ran out of time
        }
        return true;
    }

    void onHead(error_code ec) {
        if (ec) {
            if (!answeredReadFailure(ec)) closeNow();
            return;
        }
        enterPhase(ConnectionPhase::Answering);
        // A body whose coding does not end in chunked has no knowable length:
        // reading on would take its bytes for the next request.
        if (parser_->get().count(beast_http::field::transfer_encoding) != 0 && !parser_->chunked()) {
            return answer(http::badRequest(), http::BodyTransfer::Send, AfterAnswer::Close);
        }
        if (parser_->is_done()) return respond();
        // The body is read whole, within the body limit, for the routes that take one.
        if (expectsContinue(parser_->get())) {
            static constexpr std::string_view proceed = "HTTP/1.1 100 Continue\r\n\r\n";
            stream_.expires_after(deadlines_.requestHead);
            asio::async_write(stream_, asio::buffer(proceed.data(), proceed.size()),
                              [self = shared_from_this()](error_code ec, std::size_t) {
                                  if (ec) return self->closeNow();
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
                if (!self->answeredReadFailure(ec)) self->closeNow();
                return;
            }
            self->respond();
        });
    }

    void respond() {
        const auto& request = parser_->get();
        http::Response response = handler_.answer(request, request.body());
        // Every error answer ends the connection: a client that sends what
        // cannot be served gets no second try on it.
        bool keepAlive = request.keep_alive() && response.connection == http::ConnectionAfter::KeepOpen &&
                         response.status < 400;
        if (!keepAlive) {
            response.add("Connection", "close");
        } else if (request.version() == 10) {
            response.add("Connection", "keep-alive");
        }
        auto transfer = request.method() == beast_http::verb::head ? http::BodyTransfer::HeadOnly : http::BodyTransfer::Send;
        answer(std::move(response), transfer, keepAlive ? AfterAnswer::KeepOpen : AfterAnswer::Close);
    }

    // --- Writing an answer: text pieces gathered, file segments sent by the
    // system, every step under the send-progress deadline.

    void answer(http::Response response, http::BodyTransfer transfer, AfterAnswer after) {
        enterPhase(ConnectionPhase::Answering);
        if (after == AfterAnswer::Close && response.find("Connection") == nullptr) response.add("Connection", "close");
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
            if (ec) return self->closeNow();
            self->madeProgress();
            self->pendingOffset_ += written;
            self->writeText();
        });
    }

    void sendFile() {
        while (fileLeft_ > 0) {
            auto sent = platform::sendFileSome(stream_.socket().native_handle(), *response_.file, fileOffset_, fileLeft_);
            if (!sent) return closeNow();
            if (*sent == 0) return awaitWritable();
            madeProgress();
            fileOffset_ += *sent;
            fileLeft_ -= *sent;
        }
        writeOn();
    }

    void awaitWritable() {
        stallTimer_.expires_after(deadlines_.sendStall);
        stallTimer_.async_wait([self = shared_from_this()](error_code ec) {
            if (!ec) self->closeNow();  // a reader that takes nothing is dropped
        });
        stream_.socket().async_wait(tcp::socket::wait_write, [self = shared_from_this()](error_code ec) {
            self->stallTimer_.cancel();
            if (ec) return self->closeNow();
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
                                    if (ec || self->drained_ >= drainLimit) return self->closeNow();
                                    self->drain();
                                });
    }

    beast::tcp_stream stream_;
    asio::steady_timer stallTimer_;
    beast::flat_buffer buffer_;
    std::optional<beast_http::request_parser<beast_http::string_body>> parser_;
    const Handler& handler_;
    ConnectionTable& table_;
    const ConnectionDeadlines& deadlines_;
    std::optional<ConnectionTable::Slot> slot_;

    http::Response response_;
    AfterAnswer after_ = AfterAnswer::KeepOpen;
    std::string head_;
    bool sendBody_ = false;
    std::size_t nextPiece_ = 0;
    std::vector<asio::const_buffer> pending_;
    std::size_t pendingOffset_ = 0;
    std::int64_t fileOffset_ = 0;
    std::int64_t fileLeft_ = 0;
    std::size_t drained_ = 0;
};

}  // namespace

void startConnection(tcp::socket socket, const Handler& handler, ConnectionTable& table, const ConnectionDeadlines& deadlines) {
    try {
        std::make_shared<Connection>(std::move(socket), handler, table, deadlines)->start();
    } catch (...) {
        // Out of memory: the socket closes with the half-made connection.
    }
}

}  // namespace quellin::server
