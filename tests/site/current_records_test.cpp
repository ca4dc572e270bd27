// The served record list as it changes: what /api/changes answers a client
// that holds an older list, and that the kept history stays bounded.
#include <gtest/gtest.h>

#include "site/current_records.hpp"

#include "catalogue/record_json.hpp"

namespace quellin::site {
namespace {

Record record(const std::string& name, std::int64_t timestamp) {
    return Record{timestamp, {}, {}, std::string(1, '2'), name, {}, {}, {}, {}, 0, 0, {}};
}

// A page asks for changes since the version its first data named.
TEST(CurrentRecords, EachListsPageDataCarriesItsVersion) {
    CurrentRecords records({record("a.wav", 10)}, "today", 100);
    const auto first = records.current();
    records.publish({record("c.wav", 20), record("a.wav", 10)}, "tomorrow", {{"c.wav", false}}, false);
    EXPECT_TRUE(first->pageData().starts_with("{\"today\":\"today\",\"version\":\"100\",")) << first->pageData();
    EXPECT_TRUE(records.current()->pageData().starts_with("{\"today\":\"tomorrow\",\"version\":\"101\","));
}

TEST(CurrentRecords, ChangesAddUpFromTheClientsVersion) {
    CurrentRecords records({record("a.wav", 10), record("b.wav", 5)}, "today", 100);
    EXPECT_EQ(records.changesSince(100), "{\"version\":100}");

    records.publish({record("c.wav", 20), record("a.wav", 10), record("b.wav", 5)}, "today", {{"c.wav", false}}, false);
    Record changed = record("b.wav", 6);
    records.publish({record("c.wav", 20), record("a.wav", 10), changed}, "today", {{"b.wav", true}}, false);
    records.publish({record("a.wav", 10), changed}, "today", {{"c.wav", true}}, false);

    // c.wav came and went after 100: nothing to say about it.
    EXPECT_EQ(records.changesSince(100),
              "{\"version\":103,\"today\":\"today\",\"added\":[],\"changed\":[{\"Timestamp\":6,\"Date\":\"\","
              "\"Time\":\"\",\"Channel\":\"2\",\"Filename\":\"b.wav\",\"Dir\":\"\",\"Size\":0}],\"removed\":[],"
              "\"total\":2}");
    EXPECT_EQ(records.changesSince(101).find("\"removed\":[\"c.wav\"]") != std::string::npos, true);
    EXPECT_EQ(records.changesSince(103), "{\"version\":103}");
    EXPECT_EQ(encodeRecords(records.current()->records(), JsonLayout::Compact),
              "[{\"Timestamp\":10,\"Date\":\"\",\"Time\":\"\",\"Channel\":\"2\",\"Filename\":\"a.wav\",\"Dir\":\"\","
              "\"Size\":0},{\"Timestamp\":6,\"Date\":\"\",\"Time\":\"\",\"Channel\":\"2\",\"Filename\":\"b.wav\","
              "\"Dir\":\"\",\"Size\":0}]");
}

TEST(CurrentRecords, UnknownVersionsAndUnnamedChangesGetTheWholeList) {
    CurrentRecords records({record("a.wav", 10)}, "today", 100);
    for (const std::optional<std::uint64_t> since : {std::optional<std::uint64_t>(), std::optional<std::uint64_t>(7),
                                                     std::optional<std::uint64_t>(101)})
        EXPECT_NE(records.changesSince(since).find("\"reset\":true,\"records\":[{"), std::string::npos);
    records.publish({record("a.wav", 10), record("", 0)}, "today", {}, true);
    EXPECT_NE(records.changesSince(100).find("\"reset\":true"), std::string::npos);
}

TEST(CurrentRecords, AClientFarBehindGetsTheWholeListAndTheHistoryStaysBounded) {
    CurrentRecords records(std::vector<Record>{}, "today", 1);
    for (int i = 0; i < 5000; ++i) {
        const std::string name = std::to_string(i % 50).append(".wav");
        records.publish({record(name, i)}, "today", {{name, false}}, false);
    }
    EXPECT_LE(records.historyLength(), 256u);
    EXPECT_NE(records.changesSince(1).find("\"reset\":true"), std::string::npos);
    EXPECT_EQ(records.changesSince(5000).find("\"reset\""), std::string::npos);
}

// The files the routes serve are found by name in a list that is newest
// first, not in name order: a repeated name leads to its first record, and
// the unnamed records to none.
TEST(CurrentRecords, EachNamedRecordIsFoundByItsFilename) {
    const CurrentRecords records({record("m.wav", 60), record("", 50), record("b.wav", 40), record("z.wav", 30),
                                  record("b.wav", 20), record("a.wav", 10)},
                                 "today", 1);
    const auto snapshot = records.current();
    const std::vector<std::pair<std::string, std::optional<std::size_t>>> cases = {
        {"m.wav", 0}, {"b.wav", 2}, {"z.wav", 3}, {"a.wav", 5}, {"", std::nullopt}, {"c.wav", std::nullopt},
        {"b.wa", std::nullopt}, {"zz.wav", std::nullopt}};
    for (const auto& [name, position] : cases) EXPECT_EQ(snapshot->positionOf(name), position) << name;
}

// A name that is not valid UTF-8 is found by its listed form in the list it
// belongs to, the start-up one or a later one.
TEST(CurrentRecords, EachListLeadsItsListedNamesToTheFiles) {
    const std::string first = "\xE4\xE1 1.wav", added = "\xE4\xE1 2.wav";
    CurrentRecords records({record(first, 10)}, "today", 1);
    const auto start = records.current();
    records.publish({record(added, 20), record(first, 10)}, "today", {{added, false}}, false);
    EXPECT_EQ(start->realNames().at("\xEF\xBF\xBD\xEF\xBF\xBD 1.wav"), first);
    EXPECT_FALSE(start->realNames().contains("\xEF\xBF\xBD\xEF\xBF\xBD 2.wav"));
    EXPECT_EQ(records.current()->realNames().at("\xEF\xBF\xBD\xEF\xBF\xBD 2.wav"), added);
}

}  // namespace
}  // namespace quellin::site
