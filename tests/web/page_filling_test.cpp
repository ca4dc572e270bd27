/*
 * Checks how generateHTML puts the records' JSON and the date into a page template. The expected
 * pages are built with encodeRecords itself, so the tests pin the filling rather than the JSON
 * layout.
 */
#include "web/page_filling.hpp"

#include <gtest/gtest.h>

#include "catalogue/record_json.hpp"

namespace quellin::web {
namespace {

Record recordWith(std::string channel) {
    Record record;
    record.Timestamp = 1721944800;
    record.Channel = std::move(channel);
    record.Filename = "a.wav";
    return record;
}

TEST(GenerateHTML, FillsBothPlaceholdersWhereTheTemplateHasThem) {
    std::vector<Record> records{recordWith("SRV1 2")};
    std::string page = generateHTML(records, "۱۴۰۳/۰۵/۰۴",
                                    "<script>const RECORDS = %RECORDS_JSON%;\nconst TODAY = \"%TODAY_JALALI%\";</script>");
    EXPECT_EQ(page, "<script>const RECORDS = " + encodeRecords(records, JsonLayout::Compact) +
                        ";\nconst TODAY = \"۱۴۰۳/۰۵/۰۴\";</script>");
}

TEST(GenerateHTML, ARecordHoldingThePlaceholderTextStaysAsItIs) {
    // If the filled page were searched again, the date would land inside this record's channel.
    std::vector<Record> records{recordWith("%TODAY_JALALI% %RECORDS_JSON%")};
    std::string page = generateHTML(records, "TODAY", "A%RECORDS_JSON%B%TODAY_JALALI%C");
    std::string expected = "A";
    expected += encodeRecords(records, JsonLayout::Compact);
    expected += "BTODAYC";
    EXPECT_EQ(page, expected);
    // Looks for the literal channel text, since the comparison above would also hold if the
    // encoder altered it.
    EXPECT_NE(page.find("\"%TODAY_JALALI% %RECORDS_JSON%\""), std::string::npos);
}

TEST(GenerateHTML, OnlyTheFirstOccurrenceOfEachIsReplaced) {
    std::vector<Record> records;
    // The second pair stays as plain text.
    EXPECT_EQ(generateHTML(records, "D", "%RECORDS_JSON%%TODAY_JALALI%%RECORDS_JSON%%TODAY_JALALI%"),
              "[]D%RECORDS_JSON%%TODAY_JALALI%");
    EXPECT_EQ(generateHTML(records, "D", "no placeholders"), "no placeholders");
    // The placeholders may stand in either order.
    EXPECT_EQ(generateHTML(records, "D", "%TODAY_JALALI% before %RECORDS_JSON%"), "D before []");
}

TEST(GenerateHTML, RecordTextCannotEndTheScript) {
    std::vector<Record> records{recordWith("</script><b>&")};
    std::string page = generateHTML(records, "D", "<script>%RECORDS_JSON%</script>");
    // The closing tag is 9 bytes long, so its first occurrence must be the template's own at the
    // very end. An unescaped one from the record would be found earlier.
    EXPECT_EQ(page.find("</script>"), page.size() - 9);
}

}  // namespace
}  // namespace quellin::web
