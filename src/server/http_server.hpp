#pragma once
// The accept loop and the small pool of threads that serves every
// connection asynchronously, so a long audio stream, a paused player or an
// idle keep-alive connection never delays another client, and no number of
// clients can exhaust threads or descriptors.
#include <chrono>
#include <cstddef>

#include "common/error.hpp"
#include "server/http_connection.hpp"
#include "server/listener.hpp"

namespace quellin::server {

struct ServerLimits {
    // Open at once (connectionCapacity of the descriptor limit); see
    // connection_table.hpp for who makes room.
    std::size_t connections = mostConnections;
    ConnectionDeadlines deadlines;
    // Writes why connections ended to the error stream, every so often while
    // they end and once more when serving stops.
    bool reportConnectionEnds = false;
    std::chrono::milliseconds reportInterval{10'000};
};

class Acceptor;

// Puts the first accept in place: a client that connects from now on is
// taken as soon as serveForever runs. Called before the address is made
// known, so no client connects while the accept is being set up (Wine can
// lose a connection that arrives just then). `handler` must live until the
// process ends.
Acceptor& startAccepting(Listener& listener, const Handler& handler, const ServerLimits& limits = {});

// Serves what `acceptor` takes; returns only when its listener can no longer
// accept connections.
Result<void> serveForever(Acceptor& acceptor);

// Why the connections it took have ended so far.
const ConnectionEndCounts& connectionEnds(const Acceptor& acceptor);

}  // namespace quellin::server
