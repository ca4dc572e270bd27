#include "server/connection_table.hpp"

#include <vector>

namespace quellin::server {

std::optional<std::size_t> chooseConnectionToEnd(std::span<const ConnectionSnapshot> connections, std::int64_t nowMs,
                                                 std::int64_t stalledAfterMs) {
    std::optional<std::size_t> idle;
    std::optional<std::size_t> reading;
    std::optional<std::size_t> stalled;
    std::optional<std::size_t> answering;
    auto older = [&](std::optional<std::size_t>& best, std::size_t i) {
        if (!best || connections[i].sinceMs < connections[*best].sinceMs) best = i;
    };
    for (std::size_t i = 0; i < connections.size(); ++i) {
        switch (connections[i].phase) {
            case ConnectionPhase::Idle:
                older(idle, i);
                break;
            case ConnectionPhase::ReadingHead:
                older(reading, i);
                break;
            case ConnectionPhase::Answering:
                if (nowMs - connections[i].sinceMs >= stalledAfterMs) older(stalled, i);
                older(answering, i);
                break;
        }
    }
    for (auto choice : {idle, reading, stalled, answering}) {
        if (choice) return choice;
    }
    return std::nullopt;
}

std::int64_t steadyMilliseconds() {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

ConnectionTable::Admission ConnectionTable::admit() {
    // Every owner taken here is released after the lock: dropping the last
    // owner of a connection runs its destructor, which takes the lock to
    // leave the table.
    std::vector<std::shared_ptr<TrackedConnection>> held;
    std::shared_ptr<TrackedConnection> chosen;
    {
        std::lock_guard guard(lock_);
        if (connections_.size() - ending_ < capacity_) return Admission::Admitted;
        std::vector<std::size_t> candidates;  // positions in `held`
        std::vector<ConnectionSnapshot> snapshots;
        held.reserve(connections_.size());
        for (const auto& entry : connections_) {
            held.push_back(entry.lock());
            TrackedConnection* connection = held.back().get();
            if (connection == nullptr || connection->ending_) continue;
            snapshots.push_back(connection->snapshot());
            candidates.push_back(held.size() - 1);
        }
        auto index = chooseConnectionToEnd(snapshots, steadyMilliseconds(), stalledAfterMs_);
        if (!index) return Admission::Full;
        chosen = held[candidates[*index]];
        chosen->ending_ = true;
        ++ending_;
    }
    chosen->end();
    return Admission::Admitted;
}

ConnectionTable::Slot ConnectionTable::add(std::weak_ptr<TrackedConnection> connection) {
    std::lock_guard guard(lock_);
    return connections_.insert(connections_.end(), std::move(connection));
}

void ConnectionTable::remove(Slot slot, const TrackedConnection& connection) {
    std::lock_guard guard(lock_);
    if (connection.ending_) --ending_;
    connections_.erase(slot);
}

std::size_t ConnectionTable::size() {
    std::lock_guard guard(lock_);
    return connections_.size() - ending_;
}

}  // namespace quellin::server
