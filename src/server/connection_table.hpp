#pragma once
// The open connections, so their number stays capped without letting
// anyone lock the user out: when the table is full, a new connection takes
// the place of the one that has been idle longest (no byte of a request
// yet), else of the one whose request head has been coming in longest (a
// head trickling in), else of an answer that has made no progress for a
// while (a stalled reader), else of the answer that moved least recently: a
// user's new request matters more than a download already under way, which
// a player resumes with a range request. A newcomer is turned away only when
// every other connection is already on its way out.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

namespace quellin::server {

enum class ConnectionPhase { Idle, ReadingHead, Answering };

struct ConnectionSnapshot {
    ConnectionPhase phase = ConnectionPhase::Idle;
    std::int64_t sinceMs = 0;  // when the phase began, or the answer's last progress
};

// Which connection to end so that a new one fits: the longest idle, else the
// longest reading a head, else the answer stalled longest if it has not
// moved for `stalledAfterMs`, else the answer that moved least recently.
std::optional<std::size_t> chooseConnectionToEnd(std::span<const ConnectionSnapshot> connections, std::int64_t nowMs,
                                                 std::int64_t stalledAfterMs);

std::int64_t steadyMilliseconds();

// What the table knows of a connection; the connection updates it as it goes.
class TrackedConnection {
public:
    virtual ~TrackedConnection() = default;
    // Ends the connection from another thread; its own handlers clean up.
    virtual void end() = 0;

    void enterPhase(ConnectionPhase phase) {
        phase_.store(phase, std::memory_order_relaxed);
        since_.store(steadyMilliseconds(), std::memory_order_relaxed);
    }
    void madeProgress() { since_.store(steadyMilliseconds(), std::memory_order_relaxed); }
    ConnectionSnapshot snapshot() const {
        return {phase_.load(std::memory_order_relaxed), since_.load(std::memory_order_relaxed)};
    }

private:
    friend class ConnectionTable;
    std::atomic<ConnectionPhase> phase_{ConnectionPhase::Idle};
    std::atomic<std::int64_t> since_{steadyMilliseconds()};
    bool ending_ = false;  // guarded by the table's lock
};

class ConnectionTable {
public:
    using Slot = std::list<std::weak_ptr<TrackedConnection>>::iterator;

    ConnectionTable(std::size_t capacity, std::int64_t stalledAfterMs)
        : capacity_(capacity), stalledAfterMs_(stalledAfterMs) {}

    enum class Admission { Admitted, Full };
    // Makes room for one more connection if needed, by ending another.
    Admission admit();

    Slot add(std::weak_ptr<TrackedConnection> connection);
    // From the connection's destructor.
    void remove(Slot slot, const TrackedConnection& connection);
    std::size_t size();

private:
    std::mutex lock_;
    std::list<std::weak_ptr<TrackedConnection>> connections_;
    std::size_t ending_ = 0;  // connections told to end that are still listed
    std::size_t capacity_;
    std::int64_t stalledAfterMs_;
};

}  // namespace quellin::server
