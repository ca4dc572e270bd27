#include "site/page_filling.hpp"
#include "site/page_data.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "catalogue/dashboard_figures.hpp"
#include "common/build_version.hpp"

namespace quellin::site {
namespace {

Record recordWith(std::string channel) {
    Record record;
    record.Timestamp = 1721944800;
    record.Channel = std::move(channel);
    record.Filename = "a.wav";
    return record;
}

// The shell is served to anyone: it gets the program's version and nothing
// else, whatever other placeholders the template holds.
TEST(GenerateShell, FillsOnlyTheFirstProgramVersion) {
    const std::string version = versionLabel();
    const struct {
        std::string_view pageTemplate;
        std::string expected;
    } cases[] = {
        {"v %PROGRAM_VERSION% v %PROGRAM_VERSION%", "v " + version + " v %PROGRAM_VERSION%"},
        {"%TODAY_JALALI% %RECORDS_VERSION% %DASHBOARD_FIGURES% %PROGRAM_VERSION%",
         "%TODAY_JALALI% %RECORDS_VERSION% %DASHBOARD_FIGURES% " + version},
        {"no placeholders", "no placeholders"},
    };
    for (const auto& c : cases) EXPECT_EQ(generateShell(c.pageTemplate), c.expected) << c.pageTemplate;
}

TEST(PageData, TodayVersionAndFiguresAsOneObject) {
    std::vector<Record> records{recordWith("SRV1 2")};
    EXPECT_EQ(encodePageData(records, "۱۴۰۳/۰۵/۰۴", 18446744073709551615u),
              "{\"today\":\"۱۴۰۳/۰۵/۰۴\",\"version\":\"18446744073709551615\",\"dashboard\":" +
                  encodeDashboardFigures(records, 18446744073709551615u) + "}");
}

// The figures hold the latest records: text that would end a data block
// early (an end tag in any letter case) or hide its end tag (a comment
// opening) is escaped, so the page may put them in one unharmed.
TEST(PageData, RecordTextWritesNoMarkup) {
    const std::string hostile = "</script><b>& </SCRIPT > <!--<script> \xE2\x80\xA8";
    std::vector<Record> records{recordWith(hostile), recordWith("</Script")};
    const std::string data = encodePageData(records, "D", 7);
    EXPECT_EQ(data.find_first_of("<>&"), std::string::npos);
    EXPECT_NE(data.find("\\u003c/script\\u003e\\u003cb\\u003e\\u0026 \\u003c/SCRIPT \\u003e \\u003c!--\\u003cscript\\u003e \\u2028"),
              std::string::npos);
}

}  // namespace
}  // namespace quellin::site
