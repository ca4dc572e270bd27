/*
 * Puts connection ends into words and sums their counters, which pool threads may be raising
 * meanwhile. The counters are loaded one after another, so a total or a report need not match any
 * single moment.
 */
#include "server/connection_ends.hpp"

namespace quellin::server {

std::string_view describe(ConnectionEnd end) {
    switch (end) {
        case ConnectionEnd::ClosedByPeer: return "closed by peer";
        case ConnectionEnd::IdleTimeout: return "idle timeout";
        case ConnectionEnd::RequestTimeout: return "request timeout";
        case ConnectionEnd::SendStalled: return "send stalled";
        case ConnectionEnd::ProtocolError: return "protocol error";
        case ConnectionEnd::ClosedAfterAnswer: return "closed after answer";
        case ConnectionEnd::EndedToMakeRoom: return "ended to make room";
        case ConnectionEnd::RefusedWhenFull: return "refused when full";
        case ConnectionEnd::ReadError: return "read error";
        case ConnectionEnd::WriteError: return "write error";
        case ConnectionEnd::SetupFailed: return "setup failed";
        case ConnectionEnd::Failed: return "failed";
    }
    // Reached only by a value outside the enum; without a default label, compilers can warn of an
    // enumerator that has no case.
    return "unknown";
}

std::uint64_t ConnectionEndCounts::total() const {
    std::uint64_t sum = 0;
    for (const auto& counted : counts_) sum += counted.load(std::memory_order_relaxed);
    return sum;
}

std::string ConnectionEndCounts::describe() const {
    std::string text;
    for (std::size_t i = 0; i < connectionEndKinds; ++i) {
        // Loaded once, so the zero test and the printed number agree.
        const std::uint64_t counted = counts_[i].load(std::memory_order_relaxed);
        if (counted == 0) continue;
        if (!text.empty()) text += ", ";
        // Qualified because the member of the same name hides the free function.
        text += server::describe(static_cast<ConnectionEnd>(i));
        text += ' ';
        text += std::to_string(counted);
    }
    return text.empty() ? "none" : text;
}

}  // namespace quellin::server
