#pragma once
// Choosing the loopback port: the one PORT asks for (else 4321), then random
// ports while the chosen one is taken, up to 200 attempts in all.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/error.hpp"

namespace quellin::server {

inline constexpr std::uint16_t defaultPort = 4321;
inline constexpr int listenAttempts = 200;

// The text of PORT as a strict decimal 64-bit integer (optional sign, digits
// only, leading zeros allowed) within 1..65535; empty when it is not one.
std::optional<std::uint16_t> usablePort(std::string_view text);

// Whether a listening failure means the port is taken, judged on the error
// code, so it holds for every system and display language. No error: false.
bool isAddrInUse(const Error* error);

// A port from 1024 to 65535, uniformly, from a generator seeded differently
// on each run.
std::uint16_t drawRandomPort();

// The attempt loop, apart from the sockets: `listen(port)` returns a
// Result<Listener>, `drawPort()` the next random port.
template <class Listen, class DrawPort>
auto findFreeListenerWith(std::uint16_t preferred, Listen listen, DrawPort drawPort) -> decltype(listen(preferred)) {
    for (int attempt = 0; attempt < listenAttempts; ++attempt) {
        std::uint16_t port = attempt == 0 ? preferred : drawPort();
        auto listener = listen(port);
        if (listener) return listener;
        if (!isAddrInUse(&listener.error())) return std::unexpected(wrap("could not listen on ports", listener.error()));
    }
    return fail("could not find a free port after " + std::to_string(listenAttempts) + " attempts");
}

}  // namespace quellin::server
