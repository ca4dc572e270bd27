#include "server/connection_table.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quellin::server {
namespace {

using enum ConnectionPhase;

// The moment the cases below are judged at.
constexpr std::int64_t now = 10'000;

TEST(ChooseConnectionToEnd, LongestIdleThenLongestReadingThenNewcomerThenLeastRecentlyMovedAnswer) {
    struct Case {
        const char* label;
        std::vector<ConnectionSnapshot> connections;
        std::optional<std::size_t> chosen;
    };
    const Case cases[] = {
        {"none", {}, std::nullopt},
        {"one idle", {{Idle, 9'999}}, 0},
        {"oldest idle", {{Idle, 5'000}, {Idle, 2'000}, {Idle, 7'000}}, 1},
        {"idle before an older head", {{ReadingHead, 1'000}, {Idle, 9'900}}, 1},
        {"oldest head", {{ReadingHead, 9'000}, {ReadingHead, 3'000}}, 1},
        {"head before an answer", {{Answering, 0}, {ReadingHead, 9'900}}, 1},
        {"least recently moved answer", {{Answering, 9'500}, {Answering, 9'001}}, 1},
        // A fresh request not read yet outlives heads trickling in...
        {"head before a newcomer", {{Opened, 9'995}, {ReadingHead, 9'990}}, 1},
        {"oldest newcomer", {{Opened, 9'995}, {Opened, 9'500}}, 1},
        {"newcomer before an answer", {{Answering, 0}, {Opened, 9'990}}, 1},
        // ...but past its grace a connection that sends nothing is idle.
        {"silent past the grace, before a head", {{ReadingHead, 1'000}, {Opened, now - newcomerGraceMs}}, 1},
        {"silent past the grace, among the idle", {{Idle, 8'500}, {Opened, 8'000}}, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chooseConnectionToEnd(c.connections, now), c.chosen) << c.label;
    }
}

TEST(ChooseConnectionToEnd, SparingAnswersEndsOnlyIdleOrReading) {
    const std::vector<ConnectionSnapshot> answers{{Answering, 1'000}, {Answering, 2'000}};
    EXPECT_EQ(chooseConnectionToEnd(answers, now, EndCandidates::NotAnswering), std::nullopt);
    const std::vector<ConnectionSnapshot> mixed{{Answering, 1'000}, {ReadingHead, 5'000}, {Idle, 9'000}};
    EXPECT_EQ(chooseConnectionToEnd(mixed, now, EndCandidates::NotAnswering), 2u);
    const std::vector<ConnectionSnapshot> reading{{Answering, 1'000}, {ReadingHead, 5'000}};
    EXPECT_EQ(chooseConnectionToEnd(reading, now, EndCandidates::NotAnswering), 1u);
}

TEST(ConnectionCapacity, TwoDescriptorsAConnectionBesideAReserve) {
    struct Case {
        std::optional<std::uint64_t> limit;
        std::size_t capacity;
    };
    const Case cases[] = {
        {std::nullopt, 256},  // no limit: the fixed cap
        {1'048'576, 256},
        {1'024, 256},
        {544, 256},  // exactly enough for the fixed cap
        {543, 255},
        {256, 112},
        {64, 16},  // a fresh connection still finds room before accept fails
        {40, 4},
        {10, 4},  // too few to share: a handful all the same
        {0, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(connectionCapacity(c.limit), c.capacity) << (c.limit ? std::to_string(*c.limit) : "none");
    }
}

struct FakeConnection : TrackedConnection {
    int endings = 0;
    void end() override { ++endings; }
};

TEST(ConnectionTable, FullTableMakesRoomOnceForEachNewcomer) {
    ConnectionTable table(2);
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
    EXPECT_EQ(ConnectionTable(0).admit(), ConnectionTable::Admission::Full);
}

TEST(ConnectionTable, OutOfDescriptorsEndsTheLongestIdleButNoAnswer) {
    ConnectionTable table(10);  // far from full: only descriptors are short
    auto answering = std::make_shared<FakeConnection>();
    answering->enterPhase(Answering);
    auto reading = std::make_shared<FakeConnection>();
    reading->enterPhase(ReadingHead);
    auto idle = std::make_shared<FakeConnection>();
    idle->enterPhase(Idle);  // between two requests
    const auto slots = {table.add(answering), table.add(reading), table.add(idle)};
    EXPECT_TRUE(table.endLongestIdle());
    EXPECT_EQ(idle->endings, 1);
    EXPECT_TRUE(table.endLongestIdle());
    EXPECT_EQ(reading->endings, 1);
    // Neither one already ending nor an answer under way is ended.
    EXPECT_FALSE(table.endLongestIdle());
    EXPECT_EQ(idle->endings + reading->endings + answering->endings, 2);
    EXPECT_EQ(table.size(), 1u);
    const FakeConnection* owners[] = {answering.get(), reading.get(), idle.get()};
    std::size_t i = 0;
    for (auto slot : slots) table.remove(slot, *owners[i++]);
    EXPECT_EQ(table.size(), 0u);
}

}  // namespace
}  // namespace quellin::server
