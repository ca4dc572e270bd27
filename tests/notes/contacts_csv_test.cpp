/*
 * Feeds whole files as byte strings to parseContactsCsv and checks the contacts, the count of
 * skipped lines or the wording of the refusal. One helper builds UTF-16 input and another reduces
 * an import to pairs, so that a single expected list serves different encodings, separators and
 * column orders.
 */
#include "notes/contacts_csv.hpp"

#include <gtest/gtest.h>

namespace quellin::notes {
namespace {

// Writes each code unit low byte first, so U+0646 gives the bytes 46 06. The mark FF FE goes in
// front unless the caller turns it off.
std::string utf16le(std::u16string_view text, bool mark = true) {
    std::string bytes = mark ? "\xFF\xFE" : "";
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// Number first, then name, in the order of the import, so a comparison checks the order of the
// contacts too.
std::vector<std::pair<std::string, std::string>> pairsOf(const ContactsImport& import) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const Contact& contact : import.contacts) pairs.emplace_back(contact.number, contact.name);
    return pairs;
}

TEST(ContactsCsv, ReadsTheFormsSpreadsheetsWrite) {
    // Numbers fold to the national form with its leading 0: "2188887777" gives "02188887777", and
    // Persian digits, blanks, dashes and +98 go the same way. A doubled quote inside a quoted cell
    // gives one quote.
    const std::vector<std::pair<std::string, std::string>> expected{{"09123456789", "علی رضایی"},
                                                                    {"02188887777", "Office, \"main\""}};
    struct Form {
        const char* what;
        std::string bytes;
    };
    // In the semicolon form the comma and the quotes of the second name stand for themselves,
    // since the comma is not the separator there and the cell does not begin with a quote.
    const Form forms[] = {
        {"UTF-8 with a header", "name,number\r\nعلی رضایی,0912 345 6789\r\n\"Office, \"\"main\"\"\",021-8888-7777\r\n"},
        {"UTF-8 with a mark, Persian header, number first",
         "\xEF\xBB\xBFشماره تلفن,نام مخاطب\n۰۹۱۲۳۴۵۶۷۸۹,علی رضایی\n02188887777,\"Office, \"\"main\"\"\"\n"},
        {"semicolons, no header", "علی رضایی;+98 912 345 6789\nOffice, \"main\";2188887777"},
        {"Excel's Unicode text: UTF-16LE, tabs",
         utf16le(u"نام\tشماره\r\nعلی رضایی\t9123456789\r\n\"Office, \"\"main\"\"\"\t021 8888 7777\r\n")},
        {"a quoted cell across lines kept whole, blank lines skipped",
         "\n\nnumber,name\n09123456789,\"علی رضایی\"\n\n02188887777,\"Office, \"\"main\"\"\"\n"},
    };
    for (const Form& form : forms) {
        auto import = parseContactsCsv(form.bytes);
        ASSERT_TRUE(import) << form.what << ": " << import.error().message;
        EXPECT_EQ(pairsOf(*import), expected) << form.what;
        // A header or a blank line does not count as skipped.
        EXPECT_EQ(import->skippedLines, 0u) << form.what;
    }
}

TEST(ContactsCsv, FindsTheColumnsWithoutAHeaderAndCountsLinesItSkips) {
    auto import = parseContactsCsv("1,Ali,09123456789,x\n2,Sara,09350000000,y\n3,,09120000000,z\n4,Nobody,unknown,w\n");
    ASSERT_TRUE(import) << import.error().message;
    // The first column holds small numbers too, but fewer than the third.
    EXPECT_EQ(pairsOf(*import), (std::vector<std::pair<std::string, std::string>>{{"09123456789", "Ali"},
                                                                                 {"09350000000", "Sara"}}));
    // The third line has no name and the fourth has "unknown" in the number column, so those two
    // make up the count.
    EXPECT_EQ(import->skippedLines, 2u);
}

TEST(ContactsCsv, RefusesWhatHoldsNoContactsWithAClearMessage) {
    struct Case {
        std::string bytes;
        const char* message;
    };
    // After the mark FF FE, the lone byte 41 is half of a code unit. In the last row the bytes 00
    // D8 form the unit D800, the first half of a surrogate pair with nothing after it; the length
    // 2 keeps its NUL byte in the string.
    const Case cases[] = {
        {"name\nAli\nSara\n", "no column of numbers"},
        {"09123456789\n09350000000\n", "no column of numbers beside a column of names"},
        {"", "no column"},
        {"name,number\n\xC1\xE1\xED,09123456789\n", "neither UTF-8 nor UTF-16"},  // Windows-1256
        {"\xFF\xFE\x41", "half a character"},
        {utf16le(u"a,b") + std::string("\x00\xD8", 2), "broken character"},
    };
    for (const Case& c : cases) {
        auto import = parseContactsCsv(c.bytes);
        ASSERT_FALSE(import) << c.message;
        EXPECT_NE(import.error().message.find(c.message), std::string::npos) << import.error().message;
    }
}

}  // namespace
}  // namespace quellin::notes
