#include "site/page_filling.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "catalogue/dashboard_figures.hpp"
#include "catalogue/record_json.hpp"

namespace quellin::site {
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
                                    "<script>const RECORDS = %RECORDS_JSON%;\nconst TODAY = \"%TODAY_JALALI%\";</script>", 7);
    EXPECT_EQ(page, "<script>const RECORDS = " + encodeRecords(records, JsonLayout::Compact) +
                        ";\nconst TODAY = \"۱۴۰۳/۰۵/۰۴\";</script>");
}

TEST(GenerateHTML, ARecordHoldingThePlaceholderTextStaysAsItIs) {
    std::vector<Record> records{recordWith("%TODAY_JALALI% %RECORDS_JSON%")};
    std::string page = generateHTML(records, "TODAY", "A%RECORDS_JSON%B%TODAY_JALALI%C", 7);
    std::string expected = "A";
    expected += encodeRecords(records, JsonLayout::Compact);
    expected += "BTODAYC";
    EXPECT_EQ(page, expected);
    EXPECT_NE(page.find("\"%TODAY_JALALI% %RECORDS_JSON%\""), std::string::npos);
}

TEST(GenerateHTML, OnlyTheFirstOccurrenceOfEachIsReplaced) {
    std::vector<Record> records;
    EXPECT_EQ(generateHTML(records, "D", "%RECORDS_JSON%%TODAY_JALALI%%RECORDS_JSON%%TODAY_JALALI%", 7),
              "[]D%RECORDS_JSON%%TODAY_JALALI%");
    EXPECT_EQ(generateHTML(records, "D", "no placeholders", 7), "no placeholders");
    EXPECT_EQ(generateHTML(records, "D", "%TODAY_JALALI% before %RECORDS_JSON%", 7), "D before []");
}

// The version goes in as a bare number, wherever the template has it, and a
// record holding its placeholder text keeps that text.
TEST(GenerateHTML, FillsTheRecordsVersion) {
    std::vector<Record> records{recordWith("%RECORDS_VERSION%")};
    const std::string json = encodeRecords(records, JsonLayout::Compact);
    struct Case {
        std::string_view pageTemplate;
        std::uint64_t version;
        std::string expected;
    };
    const Case cases[] = {
        {"since=%RECORDS_VERSION%;", 0, "since=0;"},
        {"v=%RECORDS_VERSION% r=%RECORDS_JSON% d=%TODAY_JALALI%", 18446744073709551615u,
         "v=18446744073709551615 r=" + json + " d=D"},
        {"r=%RECORDS_JSON% v=%RECORDS_VERSION% v=%RECORDS_VERSION%", 42, "r=" + json + " v=42 v=%RECORDS_VERSION%"},
        {"d=%TODAY_JALALI% only", 42, "d=D only"},
    };
    for (const Case& c : cases) EXPECT_EQ(generateHTML(records, "D", c.pageTemplate, c.version), c.expected) << c.pageTemplate;
}

TEST(GenerateHTML, FillsTheDashboardFigures) {
    std::vector<Record> records{recordWith("%DASHBOARD_FIGURES%")};
    EXPECT_EQ(generateHTML(records, "D", "<b>%DASHBOARD_FIGURES%</b>%RECORDS_VERSION%%DASHBOARD_FIGURES%", 7),
              "<b>" + encodeDashboardFigures(records, 7) + "</b>7%DASHBOARD_FIGURES%");
}

TEST(GenerateHTML, RecordTextCannotEndTheScript) {
    std::vector<Record> records{recordWith("</script><b>&")};
    std::string page = generateHTML(records, "D", "<script>%RECORDS_JSON%</script>", 7);
    EXPECT_EQ(page.find("</script>"), page.size() - 9);
}

// A template with the records in a JSON data block that a script reads
// with JSON.parse. Values that would end the block early (an end
// tag in any letter case) or make the parser skip its end tag (a comment
// opening followed by a script start tag) stay inside, escaped.
TEST(GenerateHTML, RecordTextStaysInsideTheJsonDataBlock) {
    constexpr std::string_view open = "<script type=\"application/json\" id=\"records-data\">";
    const std::string hostile = "</script><b>& </SCRIPT > <!--<script> \xE2\x80\xA8";
    std::vector<Record> records{recordWith(hostile), recordWith("</Script")};
    std::string page = generateHTML(records, "D", std::string(open) + "%RECORDS_JSON%</script><script>main</script>", 7);

    ASSERT_TRUE(page.starts_with(open));
    std::string lower = page;
    std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::size_t end = lower.find("</script", open.size());
    const std::string block = page.substr(open.size(), end - open.size());
    EXPECT_EQ(block, encodeRecords(records, JsonLayout::Compact));
    EXPECT_EQ(block.find('<'), std::string::npos);
    EXPECT_EQ(page.substr(end), "</script><script>main</script>");
    EXPECT_NE(block.find("\\u003c/script\\u003e\\u003cb\\u003e\\u0026 \\u003c/SCRIPT \\u003e \\u003c!--\\u003cscript\\u003e \\u2028"),
              std::string::npos);
}

}  // namespace
}  // namespace quellin::site
