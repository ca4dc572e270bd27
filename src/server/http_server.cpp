#include "server/http_server.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>

namespace quellin::server {
namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;

namespace {

// Failures that pass: a connection aborted before it was accepted, or the
// process or system short of descriptors or memory for a moment.
bool isTransient(const error_code& ec) {
    return ec == asio::error::connection_aborted || ec == asio::error::interrupted ||
           ec == asio::error::try_again || ec == asio::error::no_descriptors ||
           ec == asio::error::no_buffer_space || ec == asio::error::no_memory ||
           ec == boost::system::errc::too_many_files_open_in_system || ec == boost::system::errc::protocol_error;
}

// Told without waiting, then closed: the socket is new, so its send buffer
// takes these few bytes at once.
void refuseBusy(tcp::socket& socket) {
    static constexpr std::string_view busy =
        "HTTP/1.1 503 Service Unavailable\r\nRetry-After: 1\r\nContent-Type: text/plain; charset=utf-8\r\n"
        "Content-Security-Policy: frame-ancestors 'none'\r\nX-Content-Type-Options: nosniff\r\n"
        "Connection: close\r\nContent-Length: 24\r\n\r\n503 Service Unavailable\n";
    error_code ec;
    socket.non_blocking(true, ec);
    socket.write_some(asio::buffer(busy.data(), busy.size()), ec);
    socket.shutdown(tcp::socket::shutdown_both, ec);
    socket.close(ec);
}

}  // namespace

class Acceptor {
public:
    Acceptor(Listener& listener, const Handler& handler, const ServerLimits& limits)
        : listener_(listener),
          handler_(handler),
          limits_(limits),
          table_(limits.connections, limits.stalledAnswer.count()),
          backoff_(*listener.context) {}

    void acceptNext() {
        listener_.acceptor.async_accept(asio::make_strand(*listener_.context),
                                        [this](error_code ec, tcp::socket socket) { onAccept(ec, std::move(socket)); });
    }

    asio::io_context& context() { return *listener_.context; }

    std::optional<error_code> failure;

private:
    void onAccept(error_code ec, tcp::socket socket) {
        if (ec) {
            if (!isTransient(ec)) {
                failure = ec;
                listener_.context->stop();
                return;
            }
            // Back off so a lack of descriptors does not spin the loop.
            pause_ = std::min(std::max(pause_ * 2, std::chrono::milliseconds(5)), std::chrono::milliseconds(1000));
            backoff_.expires_after(pause_);
            backoff_.async_wait([this](error_code) { acceptNext(); });
            return;
        }
        pause_ = std::chrono::milliseconds(0);
        if (table_.admit() == ConnectionTable::Admission::Full) {
            refuseBusy(socket);
        } else {
            startConnection(std::move(socket), handler_, table_, limits_.deadlines);
        }
        acceptNext();
    }

    Listener& listener_;
    const Handler& handler_;
    const ServerLimits limits_;
    ConnectionTable table_;
    asio::steady_timer backoff_;
    std::chrono::milliseconds pause_{0};
};

namespace {

// Runs the context until it is stopped; a handler that throws (memory ran
// out) costs its own connection only.
void runContext(asio::io_context& context) {
    while (!context.stopped()) {
        try {
            context.run();
        } catch (...) {
        }
    }
}

unsigned poolSize() {
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp(cores == 0 ? 2u : cores, 2u, 8u);
}

}  // namespace

Acceptor& startAccepting(Listener& listener, const Handler& handler, const ServerLimits& limits) {
    // Never destroyed: connections still refer to it while the process exits.
    auto* acceptor = new Acceptor(listener, handler, limits);
    acceptor->acceptNext();
    return *acceptor;
}

Result<void> serveForever(Acceptor& acceptor) {
    asio::io_context& context = acceptor.context();
    std::vector<std::thread> pool;
    for (unsigned i = 1; i < poolSize(); ++i) {
        try {
            pool.emplace_back([&context] { runContext(context); });
        } catch (const std::system_error&) {
            break;  // fewer threads serve as well, only slower
        }
    }
    runContext(context);
    for (auto& thread : pool) thread.join();
    if (acceptor.failure) return fail(acceptor.failure->message(), *acceptor.failure);
    return fail("listener closed");
}

}  // namespace quellin::server
