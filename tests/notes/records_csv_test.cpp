/*
 * Compares the complete text from recordsCsv with expected bytes, first without notes and then
 * with a note on one of two records. The records go in as views and the notes through a lookup
 * function that returns null for a file without one. What the lookup returns decides whether the
 * flag and note columns are written.
 */
#include "notes/records_csv.hpp"

#include <gtest/gtest.h>

#include <map>

namespace quellin::notes {
namespace {

const std::string headerLine =
    "\"نام فایل\",\"تماس‌گیرنده\",\"تماس‌گرفته‌شده\",\"کانال\",\"جهت\",\"تاریخ\",\"زمان\",\"مدت(ثانیه)\",\"حجم(بایت)\"";

std::vector<Record> sampleRecords() {
    Record plain;
    plain.Date = "۱۴۰۳/۰۱/۰۵";
    plain.Time = "۱۰:۱۵:۰۰";
    plain.Channel = "Line \"1\"";
    plain.Filename = "a.wav";
    plain.CallerNumber = "۰۹۱۲";
    plain.Dir = "🔵";
    plain.Size = 1234;
    plain.Duration = 65;
    Record hostile;  // no duration, a formula, a byte that is not UTF-8
    hostile.Channel = "=HYPERLINK(1)";
    hostile.Filename = "-sub/b\xFF.wav";
    hostile.CalledNumber = "+98";
    return {plain, hostile};
}

std::vector<RecordView> views(const std::vector<Record>& records) {
    std::vector<RecordView> out;
    for (const Record& record : records) out.push_back(record.view());
    return out;
}

TEST(RecordsCsv, WritesThePageExportsBytesWhenNoRecordHasANote) {
    const auto records = sampleRecords();
    // The lookup finds nothing for either record, so the header keeps its nine columns.
    const std::string csv = recordsCsv(views(records), [](std::string_view) { return nullptr; });
    // Cells that begin with "-", "+" or "=" get an apostrophe in front, so that a spreadsheet
    // takes them as text. The byte FF becomes the replacement character EF BF BD. An unset
    // duration gives an empty cell, an unset size 0. No line end follows the last row.
    EXPECT_EQ(csv, "\xEF\xBB\xBF" + headerLine +
                       "\r\n\"a.wav\",\"۰۹۱۲\",\"\",\"Line \"\"1\"\"\",\"🔵\",\"۱۴۰۳/۰۱/۰۵\",\"۱۰:۱۵:۰۰\",\"65\",\"1234\""
                       "\r\n\"'-sub/b\xEF\xBF\xBD.wav\",\"\",\"'+98\",\"'=HYPERLINK(1)\",\"\",\"\",\"\",\"\",\"0\"");
}

TEST(RecordsCsv, AddsFlagAndNoteColumnsWhenSomeRecordHasOne) {
    const auto records = sampleRecords();
    const std::map<std::string, Note> notes{{"a.wav", {"@call \"back\"\r\nsoon", "پیگیری", 1, 1}}};
    const std::string csv = recordsCsv(views(records), [&](std::string_view name) -> const Note* {
        // This map cannot be searched with a string_view, so the name is copied into a string
        // first.
        auto found = notes.find(std::string(name));
        return found == notes.end() ? nullptr : &found->second;
    });
    // One note is enough to add both columns, so the second record ends in two empty cells. The
    // line break in the note stays as it is inside the quotes.
    EXPECT_EQ(csv, "\xEF\xBB\xBF" + headerLine + ",\"پرچم\",\"یادداشت\"" +
                       "\r\n\"a.wav\",\"۰۹۱۲\",\"\",\"Line \"\"1\"\"\",\"🔵\",\"۱۴۰۳/۰۱/۰۵\",\"۱۰:۱۵:۰۰\",\"65\",\"1234\","
                       "\"پیگیری\",\"'@call \"\"back\"\"\r\nsoon\""
                       "\r\n\"'-sub/b\xEF\xBF\xBD.wav\",\"\",\"'+98\",\"'=HYPERLINK(1)\",\"\",\"\",\"\",\"\",\"0\",\"\",\"\"");
}

}  // namespace
}  // namespace quellin::notes
