#include "catalogue/dashboard_figures.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/record_json.hpp"

namespace quellin {
namespace {

Record call(std::string date, std::string channel, std::string dir, std::int64_t size) {
    Record record;
    record.Timestamp = 1721944800;
    record.Date = std::move(date);
    record.Channel = std::move(channel);
    record.Filename = "a.wav";
    record.Dir = std::move(dir);
    record.Size = size;
    return record;
}

TEST(EncodeDashboardFigures, AnEmptyListHasNoCounts) {
    EXPECT_EQ(encodeDashboardFigures({}, 3),
              R"({"version":3,"total":0,"storage":0,"channels":0,"dates":[],"dirs":[],"recent":[]})");
}

// Dates and directions counted per text in the JSON text's order, a record
// without a date in none of them; every record's channel, empty ones too, in
// the distinct count; the first six records as the record JSON writes them.
TEST(EncodeDashboardFigures, CountsDatesDirectionsAndChannels) {
    std::vector<Record> records{
        call("۱۴۰۳/۰۵/۰۵", "SRV1 2", "🔵", 100), call("۱۴۰۳/۰۵/۰۵", "SRV1 3", "🟢", 200),
        call("", "SRV1 2", "🔵", 300),          call("۱۴۰۳/۰۵/۰۴", "", "", 400),
        call("۱۴۰۳/۰۵/۰۵", "SRV1 2", "🔵", 500), call("۱۴۰۳/۰۵/۰۴", "SRV1 3", "🔴", 600),
        call("۱۴۰۳/۰۵/۰۳", "SRV1 2", "🔵", 5'000'000'000),
    };
    const std::span<const Record> firstSix(records.data(), 6);
    EXPECT_EQ(encodeDashboardFigures(records, 9),
              R"({"version":9,"total":7,"storage":5000002100,"channels":3,)"
              R"("dates":[["۱۴۰۳/۰۵/۰۳",1],["۱۴۰۳/۰۵/۰۴",2],["۱۴۰۳/۰۵/۰۵",3]],)"
              R"("dirs":[["",1],["🔴",1],["🔵",4],["🟢",1]],"recent":)" +
                  encodeRecords(firstSix, JsonLayout::Compact) + "}");
}

// Texts that are not UTF-8 are one text once written as JSON, as the page
// sees them; markup in a text is escaped, so the figures can stand in a page.
TEST(EncodeDashboardFigures, CountsTextsAsTheirJsonAndWritesNoMarkup) {
    std::vector<Record> records{
        call("</script>", "\xff", "🔵", 1),
        call("</script>", "\xfe", "🔵", 1),
        call("<!--", "ok", "🔵", 1),
    };
    const std::string figures = encodeDashboardFigures(records, 1);
    EXPECT_NE(figures.find(R"("channels":2,)"), std::string::npos) << figures;
    EXPECT_NE(figures.find(R"("dates":[["\u003c!--",1],["\u003c/script\u003e",2]])"), std::string::npos) << figures;
    EXPECT_EQ(figures.find('<'), std::string::npos);
}

}  // namespace
}  // namespace quellin
