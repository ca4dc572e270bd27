#pragma once
// Reads a contact list that a user exported from a spreadsheet or a phone:
// a number column and a name column, in UTF-8 (with or without a byte-order
// mark) or in the "Unicode text" form Excel writes (UTF-16 with a mark), the
// cells separated by commas, semicolons or tabs, quoted or not.
#include <cstddef>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "notes/notes_store.hpp"

namespace quellin::notes {

struct ContactsImport {
    std::vector<Contact> contacts;  // numbers normalised, in file order
    std::size_t skippedLines = 0;   // lines with no number or no name
};

// The columns are found by their header ("شماره"/"number", "نام"/"name" and
// the like); without a header the number column is the one that holds the
// most numbers and the name column the first other one with text.
Result<ContactsImport> parseContactsCsv(std::string_view bytes);

}  // namespace quellin::notes
