/*
 * Builds the whole CSV export in memory as one string, a header row and then a row for each
 * record. Every cell passes through appendCell, which quotes it and replaces undecodable bytes.
 * The two note columns appear only when at least one record has a note.
 */
#include "notes/records_csv.hpp"

#include <array>
#include <string_view>

#include "text/utf8.hpp"

namespace quellin::notes {
namespace {

constexpr std::array<std::string_view, 9> header{
    "نام فایل", "تماس‌گیرنده", "تماس‌گرفته‌شده", "کانال", "جهت", "تاریخ", "زمان", "مدت(ثانیه)", "حجم(بایت)"};
constexpr std::array<std::string_view, 2> noteHeader{"پرچم", "یادداشت"};

// The page reads record text as JSON, in which a byte that is not UTF-8
// became U+FFFD; the same here, so both exports agree.
void appendCell(std::string& out, std::string_view text, bool first) {
    if (!first) out += ',';
    out += '"';
    // Spreadsheets may take a cell that starts with one of these as a formula; the apostrophe
    // keeps it text, so "+98912" is written as "'+98912".
    if (!text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@' || text[0] == '\t' ||
                          text[0] == '\r'))
        out += '\'';
    for (std::size_t at = 0; at < text.size();) {
        const DecodedChar decoded = decodeUtf8(text, at);
        if (decoded.codePoint == replacementCharacter && decoded.length == 1) {
            appendUtf8(out, replacementCharacter);
        } else if (text[at] == '"') {
            // Inside a quoted cell a quote is written twice, or it would end the cell.
            out += "\"\"";
        } else {
            out.append(text, at, decoded.length);
        }
        at += decoded.length;
    }
    out += '"';
}

}  // namespace

std::string recordsCsv(std::span<const RecordView> records, const NoteOf& noteOf) {
    bool withNotes = false;
    // Settled before anything is written, because the header row already depends on it. Once one
    // note is found, noteOf is not called again in this loop.
    for (const RecordView& record : records) withNotes = withNotes || noteOf(record.Filename) != nullptr;
    // The UTF-8 byte-order mark, by which spreadsheet programs recognise the encoding of the
    // Persian text.
    std::string out = "\xEF\xBB\xBF";
    for (std::size_t i = 0; i < header.size(); ++i) appendCell(out, header[i], i == 0);
    if (withNotes)
        for (std::string_view cell : noteHeader) appendCell(out, cell, false);
    for (const RecordView& r : records) {
        // The break goes before each record, so the last row ends without one.
        out += "\r\n";
        appendCell(out, r.Filename, true);
        for (const std::string_view text : {r.CallerNumber, r.CalledNumber, r.Channel, r.Dir, r.Date, r.Time})
            appendCell(out, text, false);
        // A duration of 0 leaves the cell empty, while a size of 0 is written as "0".
        appendCell(out, r.Duration != 0 ? std::to_string(r.Duration) : "", false);
        appendCell(out, std::to_string(r.Size), false);
        if (withNotes) {
            // A record without a note still gets two empty cells, keeping every row at 9 + 2
            // columns.
            const Note* note = noteOf(r.Filename);
            appendCell(out, note != nullptr ? note->flag : "", false);
            appendCell(out, note != nullptr ? note->text : "", false);
        }
    }
    return out;
}

}  // namespace quellin::notes
