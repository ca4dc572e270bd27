/*
 * Opens the loopback socket step by step and turns the first failure into an error that names the
 * address. A Listener is returned only once it is listening, so its port is the bound one. The
 * search for a free port passes this same function to the attempt loop, which tells a taken port
 * by the error code set here.
 */
#include "server/listener.hpp"


#include "platform/listening_socket.hpp"
#include "platform/native_socket.hpp"
#include "server/port_selection.hpp"

namespace quellin::server {

namespace asio = boost::asio;
using asio::ip::tcp;

Result<Listener> listenOnLoopback(std::uint16_t port) {
    auto context = std::make_unique<asio::io_context>();
    tcp::acceptor acceptor(*context);
    tcp::endpoint endpoint(asio::ip::address_v4::loopback(), port);
    boost::system::error_code ec;
    // Reads `ec` by reference, so it must run before another call overwrites the code.
    auto failed = [&] {
        std::error_code code = ec;
        if (ec == asio::error::address_in_use) code = std::make_error_code(std::errc::address_in_use);
        return fail("listen tcp 127.0.0.1:" + std::to_string(port) + ": " + platform::socketErrorMessage(ec.value()), code);
    };
    acceptor.open(endpoint.protocol(), ec);
    if (ec) return failed();
    platform::keepFromChildProcesses(acceptor.native_handle());
    // A port whose old connections linger in TIME_WAIT is free to take; a
    // port another socket listens on stays refused.
    if (auto prepared = platform::prepareListeningSocket(acceptor.native_handle()); !prepared) {
        return fail("listen tcp 127.0.0.1:" + std::to_string(port) + ": " + prepared.error().message);
    }
    acceptor.bind(endpoint, ec);
    if (ec) return failed();
    acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) return failed();
    // Asked of the socket, because for port 0 the system picks the number itself.
    std::uint16_t boundPort = acceptor.local_endpoint(ec).port();
    if (ec) return failed();
    // Moving the unique_ptr leaves the io_context at its address, so the acceptor's reference to
    // it stays valid.
    return Listener{std::move(context), std::move(acceptor), boundPort};
}

Result<Listener> findFreeListener(std::uint16_t preferred) {
    return findFreeListenerWith(preferred, listenOnLoopback, drawRandomPort);
}

}  // namespace quellin::server
