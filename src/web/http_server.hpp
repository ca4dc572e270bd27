#pragma once
// The accept loop and the small pool of threads that serves every
// connection asynchronously, so a long audio stream, a paused player or an
// idle keep-alive connection never delays another client, and no number of
// clients can exhaust threads or descriptors.
#include <chrono>
#include <cstddef>

#include "common/error.hpp"
#include "web/http_connection.hpp"
#include "web/listener.hpp"
#include "web/site.hpp"

namespace quellin::web {

struct ServerLimits {
    std::size_t connections = 256;  // open at once; see connection_table.hpp for who makes room
    std::chrono::milliseconds stalledAnswer{1'000};  // an answer this still may give way to a newcomer
    ConnectionDeadlines deadlines;
};

// Returns only when the listener can no longer accept connections. `site`
// must live until the process ends.
Result<void> serveForever(Listener& listener, const Site& site, const ServerLimits& limits = {});

}  // namespace quellin::web
