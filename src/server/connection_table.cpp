/*
 * Caps the open connections by picking one to end when another needs its place. admit and
 * endLongestIdle mark the pick under the lock through markOneToEnd, then call its end() once the
 * lock is released. The marked entry stays listed until remove, and ending_ counts it meanwhile,
 * so the list's size less ending_ is the number still holding a place.
 */
#include "server/connection_table.hpp"

#include <algorithm>
#include <vector>

namespace quellin::server {

std::optional<std::size_t> chooseConnectionToEnd(std::span<const ConnectionSnapshot> connections,
                                                 std::int64_t nowMs, EndCandidates candidates) {
    std::optional<std::size_t> idle;
    std::optional<std::size_t> reading;
    std::optional<std::size_t> newcomer;
    std::optional<std::size_t> answering;
    // On equal times the earlier position stays.
    auto older = [&](std::optional<std::size_t>& best, std::size_t i) {
        if (!best || connections[i].sinceMs < connections[*best].sinceMs) best = i;
    };
    for (std::size_t i = 0; i < connections.size(); ++i) {
        switch (connections[i].phase) {
            case ConnectionPhase::Opened:
                // With nowMs 5000, one opened at 4500 is still a newcomer, while one opened at
                // 3900 competes as idle.
                older(nowMs - connections[i].sinceMs < newcomerGraceMs ? newcomer : idle, i);
                break;
            case ConnectionPhase::Idle:
                older(idle, i);
                break;
            case ConnectionPhase::ReadingHead:
                older(reading, i);
                break;
            case ConnectionPhase::Answering:
                older(answering, i);
                break;
        }
    }
    if (idle) return idle;
    if (reading) return reading;
    if (newcomer) return newcomer;
    if (candidates == EndCandidates::Any) return answering;
    return std::nullopt;
}

std::size_t connectionCapacity(std::optional<std::uint64_t> descriptorLimit) {
    constexpr std::uint64_t reserved = 32;
    constexpr std::uint64_t perConnection = 2;
    constexpr std::uint64_t fewest = 4;
    if (!descriptorLimit) return mostConnections;
    // A limit of 256 leaves 224, so 112 connections. A limit of 20 would wrap around if
    // subtracted; it gives 0, which the clamp raises to 4.
    const std::uint64_t spare = *descriptorLimit > reserved ? *descriptorLimit - reserved : 0;
    return static_cast<std::size_t>(std::clamp<std::uint64_t>(spare / perConnection, fewest, mostConnections));
}

std::int64_t steadyMilliseconds() {
    // The steady clock never goes back, so ages stay right when the wall clock is changed.
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

std::shared_ptr<TrackedConnection> ConnectionTable::markOneToEnd(EndCandidates candidates,
                                                                 std::vector<std::shared_ptr<TrackedConnection>>& held) {
    std::vector<std::size_t> positions;  // in `held`
    std::vector<ConnectionSnapshot> snapshots;
    held.reserve(connections_.size());
    for (const auto& entry : connections_) {
        held.push_back(entry.lock());
        TrackedConnection* connection = held.back().get();
        // A null owner means the connection is already being destroyed; one marked before must not
        // be picked again, or ending_ would count it twice.
        if (connection == nullptr || connection->ending_) continue;
        snapshots.push_back(connection->snapshot());
        // Skipped entries stay in `held` but get no snapshot: if held[0] is skipped, snapshot 0
        // belongs to held[1].
        positions.push_back(held.size() - 1);
    }
    auto index = chooseConnectionToEnd(snapshots, steadyMilliseconds(), candidates);
    if (!index) return nullptr;
    std::shared_ptr<TrackedConnection> chosen = held[positions[*index]];
    chosen->ending_ = true;
    ++ending_;
    return chosen;
}

// Every owner taken below is released after the lock: dropping the last
// owner of a connection runs its destructor, which takes the lock to leave
// the table. The chosen one is ended after the lock too.

ConnectionTable::Admission ConnectionTable::admit() {
    std::vector<std::shared_ptr<TrackedConnection>> held;
    std::shared_ptr<TrackedConnection> chosen;
    {
        std::lock_guard guard(lock_);
        // Cannot wrap below zero, since ending_ counts only listed entries.
        if (connections_.size() - ending_ < capacity_) return Admission::Admitted;
        chosen = markOneToEnd(EndCandidates::Any, held);
        if (!chosen) return Admission::Full;
    }
    chosen->end();
    return Admission::Admitted;
}

bool ConnectionTable::endLongestIdle() {
    std::vector<std::shared_ptr<TrackedConnection>> held;
    std::shared_ptr<TrackedConnection> chosen;
    {
        std::lock_guard guard(lock_);
        chosen = markOneToEnd(EndCandidates::NotAnswering, held);
        if (!chosen) return false;
    }
    chosen->end();
    return true;
}

ConnectionTable::Slot ConnectionTable::add(std::weak_ptr<TrackedConnection> connection) {
    std::lock_guard guard(lock_);
    // List iterators survive other insertions and erasures, so the slot stays valid until its own
    // removal.
    return connections_.insert(connections_.end(), std::move(connection));
}

void ConnectionTable::remove(Slot slot, const TrackedConnection& connection) {
    std::lock_guard guard(lock_);
    // Takes back the mark together with the entry, under one lock, so the difference stays true.
    if (connection.ending_) --ending_;
    connections_.erase(slot);
}

std::size_t ConnectionTable::size() {
    std::lock_guard guard(lock_);
    return connections_.size() - ending_;
}

}  // namespace quellin::server
