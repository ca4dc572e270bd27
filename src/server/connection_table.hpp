#pragma once
// The open connections, so their number stays capped without letting
// anyone lock the user out: when the table is full, a new connection takes
// the place of the one that has been idle longest (no byte of a request
// yet), else of the one whose request head has been coming in longest (a
// head trickling in), else of a connection opened a moment ago whose first
// request has not been read yet, else of the answer that moved least
// recently (a stalled reader first of all): a user's new request matters
// more than a download already under way, which a player resumes with a
// range request. A newcomer is turned away only when every other connection
// is already on its way out.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace quellin::server {

// Opened: no request yet. A fresh client's request is usually already on
// its way: for a moment, such a connection is worth more than a head
// trickling in, or a flood of heads sent a byte at a time would end every
// fresh request before it is read.
enum class ConnectionPhase { Opened, Idle, ReadingHead, Answering };

// How long a connection with no request yet is spared as a newcomer; after
// that it counts as idle.
inline constexpr std::int64_t newcomerGraceMs = 1000;

struct ConnectionSnapshot {
    ConnectionPhase phase = ConnectionPhase::Opened;
    std::int64_t sinceMs = 0;  // when the phase began, or the answer's last progress
};

// Which connections may be ended: any, or only those with no answer under
// way (when descriptors run short, a download is not worth a newcomer).
enum class EndCandidates { Any, NotAnswering };

// Which connection to end so that a new one fits, at `nowMs`: the longest
// idle (newcomers past their grace among them), else the longest reading a
// head, else the oldest newcomer, else the answer that moved least recently.
std::optional<std::size_t> chooseConnectionToEnd(std::span<const ConnectionSnapshot> connections,
                                                 std::int64_t nowMs,
                                                 EndCandidates candidates = EndCandidates::Any);

inline constexpr std::size_t mostConnections = 256;

// How many connections may be open at once in a process that may hold
// `descriptorLimit` descriptors (none: no such limit). Each connection may
// hold two, its socket and the file it sends, beside a reserve for the
// process's own (console, listener, the folder it follows, its index), so
// that accepting fails for lack of descriptors only when something else
// took them; never more than mostConnections, and a few at least.
std::size_t connectionCapacity(std::optional<std::uint64_t> descriptorLimit);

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
    std::atomic<ConnectionPhase> phase_{ConnectionPhase::Opened};
    std::atomic<std::int64_t> since_{steadyMilliseconds()};
    bool ending_ = false;  // guarded by the table's lock
};

class ConnectionTable {
public:
    using Slot = std::list<std::weak_ptr<TrackedConnection>>::iterator;

    explicit ConnectionTable(std::size_t capacity) : capacity_(capacity) {}

    enum class Admission { Admitted, Full };
    // Makes room for one more connection if needed, by ending another.
    Admission admit();

    // For an accept that failed for lack of descriptors: ends the longest
    // idle connection, else the longest reading a head, so that its
    // descriptor goes to the newcomer. Whether there was one to end.
    bool endLongestIdle();

    Slot add(std::weak_ptr<TrackedConnection> connection);
    // From the connection's destructor.
    void remove(Slot slot, const TrackedConnection& connection);
    std::size_t size();

private:
    // Marks the connection to end among `candidates` (lock held), keeping
    // every owner taken meanwhile in `held`; none when no one may be ended.
    std::shared_ptr<TrackedConnection> markOneToEnd(EndCandidates candidates,
                                                    std::vector<std::shared_ptr<TrackedConnection>>& held);

    std::mutex lock_;
    std::list<std::weak_ptr<TrackedConnection>> connections_;
    std::size_t ending_ = 0;  // connections told to end that are still listed
    std::size_t capacity_;
};

}  // namespace quellin::server
