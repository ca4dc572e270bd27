/*
 * Turns the bytes of an exported contact list into number and name pairs. The bytes become UTF-8
 * first, the first line then decides the delimiter, rowsOf cuts the text into cells, and columnsOf
 * picks the two columns from a header or, failing that, from what the cells hold. Only then does
 * parseContactsCsv read the rows one by one. A row that lacks either value is counted and passed
 * over, while bad encoding, missing columns or no usable row at all fail the whole import.
 */
#include "notes/contacts_csv.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string>

#include "text/utf8.hpp"
#include "notes/phone_number.hpp"

namespace quellin::notes {
namespace {

using Row = std::vector<std::string>;

// The error code matters beyond this file: persianImportFailure tells an encoding problem from
// missing contacts by it.
std::unexpected<Error> badFile(std::string message) {
    return fail(std::move(message), std::make_error_code(std::errc::illegal_byte_sequence));
}

// Expects the byte-order mark to be gone already. An unpaired surrogate fails the whole file
// instead of being replaced.
Result<std::string> fromUtf16(std::string_view bytes, bool littleEndian) {
    std::string text;
    text.reserve(bytes.size());
    // Reads two bytes from `at` with no bounds check, so callers must know both exist. The bytes
    // 41 00 give 0x0041 in little-endian order.
    const auto unit = [&](std::size_t at) {
        const auto low = static_cast<unsigned char>(bytes[littleEndian ? at : at + 1]);
        const auto high = static_cast<unsigned char>(bytes[littleEndian ? at + 1 : at]);
        return static_cast<char32_t>(high << 8 | low);
    };
    if (bytes.size() % 2 != 0) return badFile("the UTF-16 file ends in half a character");
    for (std::size_t at = 0; at < bytes.size(); at += 2) {
        char32_t c = unit(at);
        // The size test must come before unit(at + 2), which would otherwise read past the end
        // when a high surrogate is the last unit.
        if (c >= 0xD800 && c <= 0xDBFF && at + 3 < bytes.size() && unit(at + 2) >= 0xDC00 && unit(at + 2) <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of 2 below
            // skips the low half.
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(at + 2) - 0xDC00);
            at += 2;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            return badFile("the UTF-16 file holds a broken character");
        }
        appendUtf8(text, c);
    }
    return text;
}

bool isUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const DecodedChar decoded = decodeUtf8(text, at);
        // A U+FFFD really present in the text takes three bytes, so only a length of 1 marks a
        // byte that failed to decode.
        if (decoded.codePoint == replacementCharacter && decoded.length == 1) return false;
        at += decoded.length;
    }
    return true;
}

Result<std::string> asUtf8(std::string_view bytes) {
    // A mark left in place would sit before the first cell's opening quote, which rowsOf would
    // then take as plain text. The UTF-8 case goes on to the check below; the UTF-16 cases return.
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    else if (bytes.starts_with("\xFF\xFE")) return fromUtf16(bytes.substr(2), true);
    else if (bytes.starts_with("\xFE\xFF")) return fromUtf16(bytes.substr(2), false);
    if (!isUtf8(bytes)) {
        return badFile("the contacts file is neither UTF-8 nor UTF-16 text; save it as \"CSV UTF-8\" or "
                       "\"Unicode Text\"");
    }
    return std::string(bytes);
}

// Tab when the first line has one, else the more frequent of ";" and ",".
char delimiterOf(std::string_view text) {
    const std::string_view line = text.substr(0, text.find('\n'));
    if (line.find('\t') != std::string_view::npos) return '\t';
    // A tie goes to the comma, as does a line with neither character.
    return std::ranges::count(line, ';') > std::ranges::count(line, ',') ? ';' : ',';
}

// A single pass with one state, inside quotes or not. Within quotes, delimiters and line ends are
// ordinary text, so one cell may span lines. Rows keep their own widths; cellAt makes up for the
// short ones.
std::vector<Row> rowsOf(std::string_view text, char delimiter) {
    std::vector<Row> rows;
    Row row;
    std::string cell;
    bool quoted = false;
    bool any = false;  // the line has something, so an end of line ends a row
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (quoted) {
            // A doubled quote stands for one: "a""b" in quotes reads as a"b. This test must
            // precede the one for a closing quote.
            if (c == '"' && at + 1 < text.size() && text[at + 1] == '"') {
                cell += '"';
                ++at;
            } else if (c == '"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == '"' && cell.empty()) {  // quotes count only at a cell's start
            quoted = true;
            // Makes a line holding just "" count as a row with one empty cell.
            any = true;
        } else if (c == delimiter) {
            row.push_back(std::move(cell));
            cell.clear();
            any = true;
        } else if (c == '\n' || c == '\r') {
            // The "\n" of a "\r\n" pair finds nothing collected and adds no row. Blank lines
            // vanish the same way, so they are not counted as skipped.
            if (any || !cell.empty()) {
                row.push_back(std::move(cell));
                rows.push_back(std::move(row));
            }
            // The strings and row may have been moved from; clearing puts them back in a known
            // state.
            cell.clear();
            row.clear();
            any = false;
        } else {
            cell += c;
        }
    }
    // Keeps a last row that has no line end, including one whose quote was never closed.
    if (any || !cell.empty()) {
        row.push_back(std::move(cell));
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

// Changes A to Z only, so the bytes of Persian letters in UTF-8 stay whole.
std::string asciiLower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Latin words here must be lower case, because the header cell is lowered before the search and
// the words are not.
constexpr std::array<std::string_view, 8> numberHeaders{"شماره", "تلفن", "موبایل", "همراه",
                                                        "number", "phone", "mobile", "tel"};
constexpr std::array<std::string_view, 4> nameHeaders{"نام", "مخاطب", "name", "contact"};

// The leftmost matching column wins, whatever the order of the words, and a word may be part of
// the cell: "Mobile phone" matches. `other` is a column already taken; with nullopt none is left
// out.
std::optional<std::size_t> columnNamed(const Row& header, std::span<const std::string_view> words,
                                       std::optional<std::size_t> other) {
    for (std::size_t column = 0; column < header.size(); ++column) {
        if (column == other) continue;
        const std::string cell = asciiLower(trimmed(header[column]));
        for (std::string_view word : words)
            if (cell.find(word) != std::string::npos) return column;
    }
    return std::nullopt;
}

std::string cellAt(const Row& row, std::size_t column) { return column < row.size() ? trimmed(row[column]) : ""; }

struct Columns {
    std::size_t number;
    std::size_t name;
    bool header;
};

std::optional<Columns> columnsOf(const std::vector<Row>& rows) {
    if (rows.empty()) return std::nullopt;
    if (auto number = columnNamed(rows[0], numberHeaders, std::nullopt)) {
        // Leaving out the number column matters for a header such as "Contact number", which
        // matches both word lists.
        if (auto name = columnNamed(rows[0], nameHeaders, number)) return Columns{*number, *name, true};
    }
    std::size_t width = 0;
    for (const Row& row : rows) width = std::max(width, row.size());
    const std::size_t sample = std::min<std::size_t>(rows.size(), 200);
    // Sized by the widest of all rows, so any column of a sampled row is a valid index.
    std::vector<std::size_t> numbers(width), texts(width);
    for (std::size_t r = 0; r < sample; ++r) {
        for (std::size_t column = 0; column < rows[r].size(); ++column) {
            const std::string cell = cellAt(rows[r], column);
            const std::string number = normalisePhoneNumber(cell);
            // Short numbers are more often a row count than a telephone.
            if (number.size() >= 7) ++numbers[column];
            else if (number.empty() && !cell.empty()) ++texts[column];
        }
    }
    // On a tie the leftmost column is taken.
    const auto most = std::ranges::max_element(numbers);
    if (most == numbers.end() || *most == 0) return std::nullopt;
    const auto number = static_cast<std::size_t>(most - numbers.begin());
    for (std::size_t column = 0; column < width; ++column) {
        if (column == number || texts[column] == 0) continue;
        // The first row is a header if its cell in the number column yields no number; otherwise
        // it is imported like the rest.
        const bool header = normalisePhoneNumber(cellAt(rows[0], number)).empty();
        return Columns{number, column, header};
    }
    return std::nullopt;
}

}  // namespace

Result<ContactsImport> parseContactsCsv(std::string_view bytes) {
    auto text = asUtf8(bytes);
    if (!text) return std::unexpected(text.error());
    const std::vector<Row> rows = rowsOf(*text, delimiterOf(*text));
    const std::optional<Columns> columns = columnsOf(rows);
    if (!columns) {
        return fail("the contacts file has no column of numbers beside a column of names",
                    std::make_error_code(std::errc::invalid_argument));
    }
    ContactsImport import;
    for (std::size_t r = columns->header ? 1 : 0; r < rows.size(); ++r) {
        std::string number = normalisePhoneNumber(cellAt(rows[r], columns->number));
        std::string name = cellAt(rows[r], columns->name);
        if (number.empty() || name.empty()) {
            ++import.skippedLines;
            continue;
        }
        import.contacts.push_back({std::move(number), std::move(name)});
    }
    // A successful result thus holds at least one contact.
    if (import.contacts.empty()) {
        return fail("no line of the contacts file holds both a number and a name",
                    std::make_error_code(std::errc::invalid_argument));
    }
    return import;
}

}  // namespace quellin::notes
