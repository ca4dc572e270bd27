// The compact record list: every record comes back as it went in, whatever
// the form of its Filename, through slots reused, texts dropped and repeated
// texts renumbered as lists are made from lists.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "catalogue/record_list.hpp"

namespace quellin {
namespace {

// Text and a number, without the literal + string that g++ 12 warns about.
std::string numbered(std::string_view text, int n) {
    std::string out(text);
    out += std::to_string(n);
    return out;
}

Record recordOf(int n, std::string filename) {
    Record record;
    record.Timestamp = 1'700'000'000 + n;
    record.Date = numbered("۱۴۰۳/۰۱/", n % 30);
    record.Time = numbered("t", n);  // a new value for each record
    record.Channel = n % 2 == 0 ? "Line 1" : "";
    record.Filename = std::move(filename);
    record.CallerNumber = n % 3 == 0 ? "" : numbered("۰۹۱۲", n);
    record.CalledNumber = std::string(static_cast<std::size_t>(n % 5) * 300, 'x');
    record.CallType = "ورودی";
    record.Dir = n % 2 == 0 ? "\U0001F535" : "";
    record.Size = n * 1000;
    record.Duration = n;
    record.audio = {{static_cast<unsigned char>(n), 1, 2}, 1'600'000'000 + n};
    return record;
}

TEST(RecordList, KeepsEveryFormOfFilename) {
    // The file's own name, none (no Info line), and another name than the file's.
    struct Case {
        std::string filename;
        std::string file;
    };
    const Case cases[] = {{"a.wav", "a.wav"}, {"", "b.wav"}, {"other.wav", "c.wav"}, {"", ""}};
    RecordList::Builder builder;
    std::vector<RecordList::Slot> order;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        order.push_back(builder.add(recordOf(static_cast<int>(i), cases[i].filename).view(), cases[i].file));
    const RecordList list = builder.finish(order).list;
    ASSERT_EQ(list.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list[i], recordOf(static_cast<int>(i), cases[i].filename).view());
        EXPECT_EQ(list.file(list.slotAt(i)), cases[i].file);
    }
}

// Lists made from lists, as the catalogue makes them: records leave and join
// in every round, so slots are reused and the texts of those that left are
// dropped; the repeated texts of those long gone are dropped too. Each list
// holds exactly what a list made afresh from its records would.
TEST(RecordList, ListsMadeFromListsHoldWhatWasPutIn) {
    std::map<RecordList::Slot, Record> expected;
    RecordList list;
    int next = 0;
    for (int round = 0; round < 40; ++round) {
        RecordList::Builder builder(list);
        // The oldest half leaves, and as many new records join again and more.
        std::vector<RecordList::Slot> order;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const RecordList::Slot slot = list.slotAt(i);
            if (i % 2 == 1) {
                builder.remove(slot);
                expected.erase(slot);
            } else {
                order.push_back(slot);
                ++kept;
            }
        }
        for (int added = 0; added < 60; ++added, ++next) {
            const Record record = recordOf(next, numbered("r", next) + ".wav");
            const RecordList::Slot slot = builder.add(record.view(), record.Filename);
            EXPECT_FALSE(expected.contains(slot)) << "a slot in use was given again";
            expected[slot] = record;
            order.push_back(slot);
        }
        RecordList::Builder::Made made = builder.finish(order);
        if (!made.renumbered.empty()) {
            std::map<RecordList::Slot, Record> renumbered;
            for (auto& [slot, record] : expected) renumbered[made.renumbered[slot]] = std::move(record);
            expected = std::move(renumbered);
        }
        list = std::move(made.list);
        ASSERT_EQ(list.size(), kept + 60);
        for (std::size_t i = 0; i < list.size(); ++i) {
            const RecordList::Slot slot = list.slotAt(i);
            ASSERT_EQ(list[i], expected.at(slot).view()) << "round " << round << ", slot " << slot;
            ASSERT_EQ(list.file(slot), expected.at(slot).Filename);
        }
        EXPECT_LE(list.slots(), 2 * list.size()) << "vacant slots are taken before new ones";
    }
}

}  // namespace
}  // namespace quellin
