/*
 * Compares the whole encoded text with a literal, so member order, escaping and the choice between
 * a plain array and a values/at pair are all checked at once. callOn gives its records the same
 * Time, Channel and Dir, and takes from the test the members that vary. It leaves CalledNumber and
 * CallType unset.
 */
#include "catalogue/record_columns.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quellin {
namespace {

Record callOn(std::string date, std::string filename, std::string caller, std::int64_t duration) {
    Record record;
    record.Timestamp = 1721944800;
    record.Date = std::move(date);
    record.Time = "۰۱:۳۰:۰۰";
    record.Channel = "SRV1 2 (Channel 5)";
    record.Filename = std::move(filename);
    record.CallerNumber = std::move(caller);
    record.Dir = "🔵";
    record.Size = 4096;
    record.Duration = duration;
    return record;
}

TEST(EncodeRecordColumns, AnEmptyListHasEmptyColumns) {
    // With no records, the text columns are plain empty arrays, not values/at pairs, and the
    // version is still written.
    EXPECT_EQ(encodeRecordColumns({}, 3),
              R"x({"version":3,"count":0,"Timestamp":[],"Date":[],"Time":[],"Channel":[],"Filename":[],)x"
              R"x("CallerNumber":[],"CalledNumber":[],"CallType":[],"Dir":[],"Size":[],"Duration":[]})x");
}

// Repeated texts are listed once with an index per record; texts that differ
// from record to record stay a plain array; empty optional members are "" and
// 0, escaped as in the record JSON.
TEST(EncodeRecordColumns, ListsRepeatedTextsOnceAndKeepsOthersPlain) {
    const std::vector<Record> records{
        callOn("۱۴۰۳/۰۵/۰۵", "a<b>.wav", "۰۹۱۲", 150),
        callOn("۱۴۰۳/۰۵/۰۵", "c.wav", "", 0),
        callOn("۱۴۰۳/۰۵/۰۴", "d&\".wav", "۰۹۱۳", 7),
    };
    // The version is the largest unsigned 64-bit number, so a signed or floating-point step on the
    // way would change its digits. Indices count from 0: two equal dates and a third give [0,0,1].
    // CalledNumber is empty throughout yet stays plain.
    EXPECT_EQ(encodeRecordColumns(records, 18446744073709551615u),
              R"x({"version":18446744073709551615,"count":3,"Timestamp":[1721944800,1721944800,1721944800],)x"
              R"x("Date":{"values":["۱۴۰۳/۰۵/۰۵","۱۴۰۳/۰۵/۰۴"],"at":[0,0,1]},)x"
              R"x("Time":{"values":["۰۱:۳۰:۰۰"],"at":[0,0,0]},)x"
              R"x("Channel":{"values":["SRV1 2 (Channel 5)"],"at":[0,0,0]},)x"
              R"x("Filename":["a\u003cb\u003e.wav","c.wav","d\u0026\".wav"],)x"
              R"x("CallerNumber":["۰۹۱۲","","۰۹۱۳"],)x"
              R"x("CalledNumber":["","",""],"CallType":["","",""],)x"
              R"x("Dir":{"values":["🔵"],"at":[0,0,0]},"Size":[4096,4096,4096],"Duration":[150,0,7]})x");
}

}  // namespace
}  // namespace quellin
