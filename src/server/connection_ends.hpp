#pragma once
// Why connections end, counted: a server that drops clients shows for which
// reason (the report is asked for with QUELLIN_DEBUG=connections).
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quellin::server {

enum class ConnectionEnd : std::uint8_t {
    ClosedByPeer,       // the client closed or reset it
    IdleTimeout,        // no request began within the idle deadline
    RequestTimeout,     // a request's head or body did not arrive in time
    SendStalled,        // the client stopped taking the answer
    ProtocolError,      // a request that could not be read, answered and closed
    ClosedAfterAnswer,  // the answer ended it: asked by the client, HTTP/1.0, or an error status
    EndedToMakeRoom,    // the table was full and a newcomer took its place
    RefusedWhenFull,    // turned away at once with 503
    ReadError,
    WriteError,
    SetupFailed,  // the socket could not be prepared, or memory ran out for it
    Failed,       // a handler failed before saying why (memory ran out)
};
inline constexpr std::size_t connectionEndKinds = static_cast<std::size_t>(ConnectionEnd::Failed) + 1;

std::string_view describe(ConnectionEnd end);

// Counted from every thread of the pool.
class ConnectionEndCounts {
public:
    void count(ConnectionEnd end) { counts_[index(end)].fetch_add(1, std::memory_order_relaxed); }
    std::uint64_t countOf(ConnectionEnd end) const { return counts_[index(end)].load(std::memory_order_relaxed); }
    std::uint64_t total() const;
    // The reasons counted so far, in the enum's order: "closed by peer 3,
    // idle timeout 1"; "none" before any.
    std::string describe() const;

private:
    static constexpr std::size_t index(ConnectionEnd end) { return static_cast<std::size_t>(end); }
    std::array<std::atomic<std::uint64_t>, connectionEndKinds> counts_{};
};

}  // namespace quellin::server
