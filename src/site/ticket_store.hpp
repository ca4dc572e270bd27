#pragma once
// One-time tickets: the secret of a printed or opened address, which the page
// exchanges for a session token (POST /api/session). A ticket is 32 random hex
// digits held only in memory; it is taken once, within a minute of being
// made, and only the newest few are kept, so a ticket that leaks through a
// browser's history or a screen is worth nothing soon after.
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "common/error.hpp"

namespace quellin::site {

class TicketStore {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr std::size_t capacity = 64;
    static constexpr std::chrono::seconds lifetime{60};
    static constexpr std::size_t ticketDigits = 32;

    // `clock` gives the time (tests pass one they move).
    explicit TicketStore(Clock clock = [] { return std::chrono::steady_clock::now(); });

    // A new ticket; the oldest is dropped when `capacity` are held.
    Result<std::string> issue();

    // Whether `ticket` is held and still young; either way a ticket that
    // matched is gone afterwards. Every held ticket is compared in constant
    // time, so the answer's time tells nothing of the one asked for.
    bool redeem(std::string_view ticket);

private:
    struct Held {
        std::string ticket;
        std::chrono::steady_clock::time_point expiry;
    };

    Clock clock_;
    std::mutex lock_;
    std::deque<Held> held_;  // oldest first
};

}  // namespace quellin::site
