// Why connections end, as the server counts it: the counts' text, and real
// connections on 127.0.0.1 ended each way.
#include "server/connection_ends.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include <boost/asio/connect.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include "server/http_server.hpp"
#include "server/listener.hpp"

namespace quellin::server {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

// The idle timeout is counted first yet listed second: the text follows a fixed order of reasons,
// not the order of counting, and leaves out reasons with no count.
TEST(ConnectionEndCounts, ListsTheReasonsCountedInOrder) {
    ConnectionEndCounts counts;
    EXPECT_EQ(counts.describe(), "none");
    counts.count(ConnectionEnd::IdleTimeout);
    counts.count(ConnectionEnd::ClosedByPeer);
    counts.count(ConnectionEnd::ClosedByPeer);
    EXPECT_EQ(counts.countOf(ConnectionEnd::ClosedByPeer), 2u);
    EXPECT_EQ(counts.total(), 3u);
    EXPECT_EQ(counts.describe(), "closed by peer 2, idle timeout 1");
}

struct Answering final : Handler {
    http::Response answer(const RequestHead&, std::string_view) const override { return http::plainText(200, "ok\n"); }
};

// One server for the whole file, kept for the process's life as the
// program keeps its own.
struct Served {
    Listener listener;
    Answering handler;
    Acceptor* acceptor = nullptr;
    std::thread runner;
};

// The static's initialiser runs once, on the first call, so tests share one port and one set of
// counts. The object is never deleted because the detached thread goes on using it.
Served& served() {
    static Served* kept = [] {
        auto listener = listenOnLoopback(0);
        EXPECT_TRUE(listener) << listener.error().message;
        // Allocated before accepting starts, so the references to its listener and handler handed
        // out below keep a fixed address.
        auto* made = new Served{std::move(*listener), {}, nullptr, {}};
        ServerLimits limits;
        // Short enough that a silent client is ended well within the 20 seconds countedOnce waits.
        limits.deadlines.idle = std::chrono::milliseconds(200);
        limits.deadlines.closing = std::chrono::milliseconds(200);
        // Comes before run(), which returns at once when its context has no work.
        made->acceptor = &startAccepting(made->listener, made->handler, limits);
        made->runner = std::thread([made] { made->listener.context->run(); });
        made->runner.detach();
        return made;
    }();
    return *kept;
}

// Waits, within a bound far above what each end takes, for one more end of
// `why` than `before`.
bool countedOnce(ConnectionEnd why, std::uint64_t before) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The count is changed on the server's thread, so it is polled. Leaving the loop means only
    // that the number moved.
    while (connectionEnds(*served().acceptor).countOf(why) == before) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Read again and held to exactly one more: going from 2 to 4 would also leave the loop, but
    // fails here.
    return connectionEnds(*served().acceptor).countOf(why) == before + 1;
}

// Connecting and writing are blocking calls here, so the client's io_context never has to be run.
tcp::socket connected(asio::io_context& client) {
    tcp::socket socket(client);
    socket.connect({asio::ip::address_v4::loopback(), served().listener.port});
    return socket;
}

TEST(ConnectionEnds, EachWayOfEndingIsCountedOnce) {
    asio::io_context client;
    struct Case {
        const char* label;
        std::optional<std::string> sent;  // empty: the client closes at once; "": it sends nothing
        ConnectionEnd why;
    };
    const Case cases[] = {
        {"closed by the client", std::nullopt, ConnectionEnd::ClosedByPeer},
        {"no request", std::string(), ConnectionEnd::IdleTimeout},
        {"garbage", std::string("NOT HTTP\r\n\r\n"), ConnectionEnd::ProtocolError},
        {"asked to close", std::string("GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"),
         ConnectionEnd::ClosedAfterAnswer},
    };
    for (const Case& c : cases) {
        // Taken before connecting, since the server may count the end as soon as the connection
        // exists. The server is shared, so only the difference means anything.
        const std::uint64_t before = connectionEnds(*served().acceptor).countOf(c.why);
        // Stays open until the end of the loop body, after the wait. Were it destroyed earlier,
        // the silent client would count as closed by peer instead of idle timeout.
        tcp::socket socket = connected(client);
        if (!c.sent) {
            socket.close();
        } else if (!c.sent->empty()) {
            asio::write(socket, asio::buffer(*c.sent));
        }
        EXPECT_TRUE(countedOnce(c.why, before)) << c.label << ": " << connectionEnds(*served().acceptor).describe();
    }
}

}  // namespace
}  // namespace quellin::server
