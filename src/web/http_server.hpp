#pragma once
// The accept loop: every connection is served on a thread of its own, so a
// long audio stream, a paused player or an idle keep-alive connection never
// delays another client.
#include "common/error.hpp"
#include "web/listener.hpp"
#include "web/site.hpp"

namespace quellin::web {

// Returns only when the listener can no longer accept connections. `site`
// must live until the process ends: connection threads keep reading it.
Result<void> serveForever(Listener& listener, const Site& site);

}  // namespace quellin::web
