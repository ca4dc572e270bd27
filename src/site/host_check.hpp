#pragma once
// Defence against DNS rebinding: a page from another site that got its name
// pointed at 127.0.0.1 still sends its own name as Host, so only requests that
// name this listener are answered.
#include <cstdint>
#include <string_view>

namespace quellin::site {

// True for "127.0.0.1:PORT" and "localhost:PORT" in any letter case, and for
// the bare names when PORT is 80, the default port of http.
bool namesThisListener(std::string_view host, std::uint16_t port);

}  // namespace quellin::site
