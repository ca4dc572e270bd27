#include "server/connection_table.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace quellin::server {
namespace {

using enum ConnectionPhase;

TEST(ChooseConnectionToEnd, LongestIdleThenLongestReadingThenLongestStalledAnswer) {
    struct Case {
        const char* label;
        std::vector<ConnectionSnapshot> connections;
        std::optional<std::size_t> chosen;
    };
    // Now is 10,000 ms; an answer counts as stalled after 1,000 ms.
    const Case cases[] = {
        {"none", {}, std::nullopt},
        {"one idle", {{Idle, 9'999}}, 0},
        {"oldest idle", {{Idle, 5'000}, {Idle, 2'000}, {Idle, 7'000}}, 1},
        {"idle before an older head", {{ReadingHead, 1'000}, {Idle, 9'900}}, 1},
        {"oldest head", {{ReadingHead, 9'000}, {ReadingHead, 3'000}}, 1},
        {"head before a stalled answer", {{Answering, 0}, {ReadingHead, 9'900}}, 1},
        {"least recently moved answer", {{Answering, 9'500}, {Answering, 9'001}}, 1},
        {"stalled answer", {{Answering, 9'500}, {Answering, 9'000}}, 1},
        {"most stalled", {{Answering, 3'000}, {Answering, 1'000}, {Answering, 9'800}}, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chooseConnectionToEnd(c.connections, 10'000, 1'000), c.chosen) << c.label;
    }
}

struct FakeConnection : TrackedConnection {
    int endings = 0;
    void end() override { ++endings; }
};

TEST(ConnectionTable, FullTableMakesRoomOnceForEachNewcomer) {
    ConnectionTable table(2, 1'000);
    auto idle = std::make_shared<FakeConnection>();
    auto busy = std::make_shared<FakeConnection>();
    busy->enterPhase(Answering);
    auto idleSlot = table.add(idle);
    auto busySlot = table.add(busy);
    EXPECT_EQ(table.admit(), ConnectionTable::Admission::Admitted);
    EXPECT_EQ(idle->endings, 1);
    EXPECT_EQ(table.size(), 1u);
    // The ended one is on its way out and leaves room for one more.
    EXPECT_EQ(table.admit(), ConnectionTable::Admission::Admitted);
    EXPECT_EQ(busy->endings, 0);
    auto newcomer = std::make_shared<FakeConnection>();
    newcomer->enterPhase(Answering);
    auto newSlot = table.add(newcomer);
    // Full of answers: the one that moved least recently makes room.
    EXPECT_EQ(table.admit(), ConnectionTable::Admission::Admitted);
    EXPECT_EQ(busy->endings, 1);
    EXPECT_EQ(newcomer->endings, 0);
    table.remove(idleSlot, *idle);
    table.remove(busySlot, *busy);
    table.remove(newSlot, *newcomer);
    EXPECT_EQ(table.size(), 0u);
    // Only a table with no one to give way turns a newcomer away.
    EXPECT_EQ(ConnectionTable(0, 1'000).admit(), ConnectionTable::Admission::Full);
}

}  // namespace
}  // namespace quellin::server
