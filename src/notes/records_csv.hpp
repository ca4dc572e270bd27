#pragma once
// The CSV of a list of records, byte for byte as the page's export button
// writes it (recordings.js, buildRecordsCSV): a UTF-8 byte-order mark, every
// cell quoted with inner quotes doubled, a "'" before a cell a spreadsheet
// would run as a formula, CR LF between lines and none after the last.
// Two more columns, flag and note, come only when some record has either.
#include <functional>
#include <span>
#include <string>

#include "catalogue/record.hpp"
#include "notes/notes_store.hpp"

namespace quellin::notes {

// The note of a record's file, or null when it has none.
using NoteOf = std::function<const Note*(std::string_view filename)>;

std::string recordsCsv(std::span<const RecordView> records, const NoteOf& noteOf);

}  // namespace quellin::notes
