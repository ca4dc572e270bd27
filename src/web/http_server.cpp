#include "web/http_server.hpp"

#include <chrono>
#include <thread>

#include "web/http_connection.hpp"

namespace quellin::web {
namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

// Failures that pass: a connection aborted before it was accepted, or the
// process or system short of descriptors or memory for a moment.
bool isTransient(const boost::system::error_code& ec) {
    using boost::system::errc::errc_t;
    return ec == asio::error::connection_aborted || ec == asio::error::interrupted ||
           ec == asio::error::try_again || ec == asio::error::no_descriptors ||
           ec == asio::error::no_buffer_space || ec == asio::error::no_memory ||
           ec == boost::system::errc::too_many_files_open_in_system || ec == boost::system::errc::protocol_error;
}

}  // namespace

Result<void> serveForever(Listener& listener, const Site& site) {
    auto pause = std::chrono::milliseconds(0);
    while (true) {
        tcp::socket socket(*listener.context);
        boost::system::error_code ec;
        listener.acceptor.accept(socket, ec);
        if (ec) {
            if (!isTransient(ec)) return fail(ec.message());
            // Back off so a lack of descriptors does not spin the loop.
            pause = std::min(std::max(pause * 2, std::chrono::milliseconds(5)), std::chrono::milliseconds(1000));
            std::this_thread::sleep_for(pause);
            continue;
        }
        pause = std::chrono::milliseconds(0);
        try {
            std::thread([&site, connection = std::move(socket)]() mutable {
                serveConnection(std::move(connection), site);
            }).detach();
        } catch (const std::system_error&) {
            // No thread to spare: this connection is closed unanswered.
        }
    }
}

}  // namespace quellin::web
