/*
 * Tests how a full server picks a connection to end, first as a plain function over snapshots,
 * then through a ConnectionTable holding fake connections that count their endings.
 */
#include "web/connection_table.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace quellin::web {
namespace {

using enum ConnectionPhase;

// The stall limit is inclusive: at 10,000 ms an answer that last moved at 9,000 has stalled for
// 1,000 ms and is chosen, while one at 9,001 has 999 ms and stays.
TEST(ChooseConnectionToEnd, LongestWaitingFirstThenLongestStalled) {
    struct Case {
        const char* label;
        std::vector<ConnectionSnapshot> connections;
        std::optional<std::size_t> chosen;
    };
    // Now is 10,000 ms; an answer counts as stalled after 1,000 ms.
    const Case cases[] = {
        {"none", {}, std::nullopt},
        {"one waiting", {{WaitingForRequest, 9'999}}, 0},
        {"oldest waiting", {{WaitingForRequest, 5'000}, {WaitingForRequest, 2'000}, {WaitingForRequest, 7'000}}, 1},
        {"waiting before stalled", {{Answering, 0}, {WaitingForRequest, 9'900}}, 1},
        {"moving answers stay", {{Answering, 9'500}, {Answering, 9'001}}, std::nullopt},
        {"stalled answer", {{Answering, 9'500}, {Answering, 9'000}}, 1},
        {"most stalled", {{Answering, 3'000}, {Answering, 1'000}, {Answering, 9'800}}, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chooseConnectionToEnd(c.connections, 10'000, 1'000), c.chosen) << c.label;
    }
}

struct FakeConnection : TrackedConnection {
    int endings = 0;
    // Counts calls instead of setting a flag, so that ending the same connection twice would show.
    void end() override { ++endings; }
};

TEST(ConnectionTable, FullTableMakesRoomOnceForEachNewcomer) {
    ConnectionTable table(2, 1'000);
    auto idle = std::make_shared<FakeConnection>();
    auto busy = std::make_shared<FakeConnection>();
    busy->enterPhase(Answering);
    auto idleSlot = table.add(idle);
    auto busySlot = table.add(busy);
    // With two places taken, admitting ends the idle connection, which stops counting at once
    // although its slot has not been removed.
    EXPECT_EQ(table.admit(), ConnectionTable::Admission::Admitted);
    EXPECT_EQ(idle->endings, 1);
    EXPECT_EQ(table.size(), 1u);
    // The ended one is on its way out: the only other answer is still moving.
    EXPECT_EQ(table.admit(), ConnectionTable::Admission::Admitted);
    auto newcomer = std::make_shared<FakeConnection>();
    newcomer->enterPhase(Answering);
    auto newSlot = table.add(newcomer);
    EXPECT_EQ(table.admit(), ConnectionTable::Admission::Full);
    EXPECT_EQ(busy->endings, 0);
    // The idle connection left the count when it was ended, so removing its slot must not lower
    // the size again.
    table.remove(idleSlot, *idle);
    EXPECT_EQ(table.size(), 2u);
    table.remove(busySlot, *busy);
    table.remove(newSlot, *newcomer);
    EXPECT_EQ(table.size(), 0u);
}

}  // namespace
}  // namespace quellin::web
