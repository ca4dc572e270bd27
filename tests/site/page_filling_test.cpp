#include "site/page_filling.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "catalogue/dashboard_figures.hpp"

namespace quellin::site {
namespace {

Record recordWith(std::string channel) {
    Record record;
    record.Timestamp = 1721944800;
    record.Channel = std::move(channel);
    record.Filename = "a.wav";
    return record;
}

TEST(GenerateHTML, FillsThePlaceholdersWhereTheTemplateHasThem) {
    std::vector<Record> records{recordWith("SRV1 2")};
    std::string page = generateHTML(
        records, "۱۴۰۳/۰۵/۰۴", "<script>const FIGURES = %DASHBOARD_FIGURES%;\nconst TODAY = \"%TODAY_JALALI%\";</script>", 7);
    EXPECT_EQ(page, "<script>const FIGURES = " + encodeDashboardFigures(records, 7) +
                        ";\nconst TODAY = \"۱۴۰۳/۰۵/۰۴\";</script>");
}

TEST(GenerateHTML, ARecordHoldingThePlaceholderTextStaysAsItIs) {
    std::vector<Record> records{recordWith("%TODAY_JALALI% %DASHBOARD_FIGURES%")};
    std::string page = generateHTML(records, "TODAY", "A%DASHBOARD_FIGURES%B%TODAY_JALALI%C", 7);
    std::string expected = "A";
    expected += encodeDashboardFigures(records, 7);
    expected += "BTODAYC";
    EXPECT_EQ(page, expected);
    EXPECT_NE(page.find("\"%TODAY_JALALI% %DASHBOARD_FIGURES%\""), std::string::npos);
}

TEST(GenerateHTML, OnlyTheFirstOccurrenceOfEachIsReplaced) {
    std::vector<Record> records;
    const std::string none = encodeDashboardFigures(records, 7);
    EXPECT_EQ(generateHTML(records, "D", "%DASHBOARD_FIGURES%%TODAY_JALALI%%DASHBOARD_FIGURES%%TODAY_JALALI%", 7),
              none + "D%DASHBOARD_FIGURES%%TODAY_JALALI%");
    EXPECT_EQ(generateHTML(records, "D", "no placeholders", 7), "no placeholders");
    EXPECT_EQ(generateHTML(records, "D", "%TODAY_JALALI% before %DASHBOARD_FIGURES%", 7), "D before " + none);
}

// The version goes in as a bare number, wherever the template has it, and a
// record holding its placeholder text keeps that text.
TEST(GenerateHTML, FillsTheRecordsVersion) {
    std::vector<Record> records{recordWith("%RECORDS_VERSION%")};
    struct Case {
        std::string_view pageTemplate;
        std::uint64_t version;
        std::string expected;
    };
    const Case cases[] = {
        {"since=%RECORDS_VERSION%;", 0, "since=0;"},
        {"v=%RECORDS_VERSION% f=%DASHBOARD_FIGURES% d=%TODAY_JALALI%", 18446744073709551615u,
         "v=18446744073709551615 f=" + encodeDashboardFigures(records, 18446744073709551615u) + " d=D"},
        {"f=%DASHBOARD_FIGURES% v=%RECORDS_VERSION% v=%RECORDS_VERSION%", 42,
         "f=" + encodeDashboardFigures(records, 42) + " v=42 v=%RECORDS_VERSION%"},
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
    std::string page = generateHTML(records, "D", "<script>%DASHBOARD_FIGURES%</script>", 7);
    EXPECT_EQ(page.find("</script>"), page.size() - 9);
}

// The figures, with the latest records, in a JSON data block that a script
// reads with JSON.parse. Values that would end the block early (an end tag
// in any letter case) or make the parser skip its end tag (a comment opening
// followed by a script start tag) stay inside, escaped.
TEST(GenerateHTML, RecordTextStaysInsideTheJsonDataBlock) {
    constexpr std::string_view open = "<script id=\"dashboard-figures\" type=\"application/json\">";
    const std::string hostile = "</script><b>& </SCRIPT > <!--<script> \xE2\x80\xA8";
    std::vector<Record> records{recordWith(hostile), recordWith("</Script")};
    std::string page =
        generateHTML(records, "D", std::string(open) + "%DASHBOARD_FIGURES%</script><script>main</script>", 7);

    ASSERT_TRUE(page.starts_with(open));
    std::string lower = page;
    std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::size_t end = lower.find("</script", open.size());
    const std::string block = page.substr(open.size(), end - open.size());
    EXPECT_EQ(block, encodeDashboardFigures(records, 7));
    EXPECT_EQ(block.find('<'), std::string::npos);
    EXPECT_EQ(page.substr(end), "</script><script>main</script>");
    EXPECT_NE(block.find("\\u003c/script\\u003e\\u003cb\\u003e\\u0026 \\u003c/SCRIPT \\u003e \\u003c!--\\u003cscript\\u003e \\u2028"),
              std::string::npos);
}

}  // namespace
}  // namespace quellin::site
