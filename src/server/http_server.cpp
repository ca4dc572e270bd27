#include "server/http_server.hpp"

#include <algorithm>
#include <atomic>
#include <new>
#include <system_error>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>

#include "common/console.hpp"
#include "http/response.hpp"
#include "http/response_writer.hpp"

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

bool lacksDescriptors(const error_code& ec) {
    return ec == asio::error::no_descriptors || ec == boost::system::errc::too_many_files_open_in_system;
}

// Told without waiting, then closed: the socket is new, so its send buffer
// takes these few bytes at once.
void refuseBusy(tcp::socket& socket) {
    static constexpr std::string_view text = "503 Service Unavailable\n";
    http::Response busy = http::plainText(503, text);
    busy.add("Retry-After", "1");
    busy.add("Connection", "close");
    const std::string answer = http::serializeHeadNow(busy) + std::string(text);
    error_code ec;
    socket.non_blocking(true, ec);
    socket.write_some(asio::buffer(answer.data(), answer.size()), ec);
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
          table_(limits.connections),
          backoff_(*listener.context),
          reportTimer_(*listener.context) {
        if (limits_.reportConnectionEnds) scheduleReport();
    }

    void acceptNext() {
        listener_.acceptor.async_accept(asio::make_strand(*listener_.context),
                                        [this](error_code ec, tcp::socket socket) { onAccept(ec, std::move(socket)); });
    }

    asio::io_context& context() { return *listener_.context; }
    const ConnectionEndCounts& ends() const { return ends_; }

    // The counts, when asked for and changed since the last report.
    void report() {
        if (!limits_.reportConnectionEnds) return;
        const std::uint64_t total = ends_.total();
        if (total == reported_.exchange(total)) return;
        writeLine(Stream::Err, "connections ended: " + ends_.describe());
    }

    std::optional<error_code> failure;

private:
    void onAccept(error_code ec, tcp::socket socket) {
        if (ec) {
            if (!isTransient(ec)) {
                failure = ec;
                listener_.context->stop();
                return;
            }
            if (lacksDescriptors(ec) && table_.endLongestIdle()) {
                // The newcomer waiting in the queue takes the descriptor
                // of an idle connection, once its strand has closed it.
                pause_ = std::chrono::milliseconds(0);
                backoff_.expires_after(std::chrono::milliseconds(2));
                backoff_.async_wait([this](error_code) { acceptNext(); });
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
            ends_.count(ConnectionEnd::RefusedWhenFull);
        } else {
            startConnection(std::move(socket), handler_, table_, ends_, limits_.deadlines);
        }
        acceptNext();
    }

    void scheduleReport() {
        reportTimer_.expires_after(limits_.reportInterval);
        reportTimer_.async_wait([this](error_code ec) {
            if (ec) return;
            report();
            scheduleReport();
        });
    }

    Listener& listener_;
    const Handler& handler_;
    const ServerLimits limits_;
    ConnectionTable table_;
    ConnectionEndCounts ends_;
    asio::steady_timer backoff_;
    asio::steady_timer reportTimer_;
    std::atomic<std::uint64_t> reported_{0};
    std::chrono::milliseconds pause_{0};
};

namespace {

// Runs the context until it is stopped. A handler that runs out of memory,
// or meets a system failure, costs its own connection only (counted as
// failed when it goes); anything else is a fault and ends the process.
void runContext(asio::io_context& context) {
    while (!context.stopped()) {
        try {
            context.run();
        } catch (const std::bad_alloc&) {
        } catch (const std::system_error&) {
        } catch (const boost::system::system_error&) {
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
    acceptor.report();
    if (acceptor.failure) return fail(acceptor.failure->message(), *acceptor.failure);
    return fail("listener closed");
}

const ConnectionEndCounts& connectionEnds(const Acceptor& acceptor) { return acceptor.ends(); }

}  // namespace quellin::server
