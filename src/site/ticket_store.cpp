/*
 * Queues random tickets and takes each out at its first match, under one lock.
 */
#include "site/ticket_store.hpp"

#include "site/access_key.hpp"
#include "site/secret_text.hpp"

namespace quellin::site {

TicketStore::TicketStore(Clock clock) : clock_(std::move(clock)) {}

Result<std::string> TicketStore::issue() {
    auto ticket = randomHex(ticketDigits / 2);
    if (!ticket) return ticket;
    std::lock_guard guard(lock_);
    // At 64 held the oldest goes, even if it is still young.
    if (held_.size() >= capacity) held_.pop_front();
    held_.push_back({*ticket, clock_() + lifetime});
    return ticket;
}

bool TicketStore::redeem(std::string_view ticket) {
    const auto now = clock_();
    std::lock_guard guard(lock_);
    auto matched = held_.end();
    for (auto held = held_.begin(); held != held_.end(); ++held) {
        // No break at a match, or the time taken would show the ticket's place in the queue.
        if (keysMatch(ticket, held->ticket)) matched = held;
    }
    if (matched == held_.end()) return false;
    // Read before the erase, which invalidates the iterator.
    const bool young = now < matched->expiry;
    held_.erase(matched);
    return young;
}

}  // namespace quellin::site
