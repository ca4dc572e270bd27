#pragma once
// "/api/changes?since=<version>": what changed in the records since the list
// the client holds, so a page that is left open follows the folder without
// asking for every record again.
//   {"version":V}  nothing changed since V
//   {"version":W,"today":T,"added":[...],"changed":[...],"removed":[...],"total":N}
//                  records (compact layout, newest first) and removed
//                  Filenames since V; T is today's Jalali date
//   {"version":W,"today":T,"reset":true,"records":[...]}
//                  the whole list, when the changes since V are not known
//                  (no or another run's version, or too far behind)
// With "&notes=<revision>" the answer also carries the notes changed since
// that revision of the folder's notes (notes_store.hpp), a removed one as
// null: "notes":{"revision":R,"changed":{"a.wav":{...},"b.wav":null}}. A
// note written by another program on the same folder comes this way too.
#include <string_view>

#include "notes/notes_store.hpp"

#include "http/response.hpp"
#include "site/current_records.hpp"

namespace quellin::site {

http::Response changesResponse(const CurrentRecords& records, std::string_view rawQuery,
                               const notes::NotesStore* notes = nullptr, std::string_view notesFolder = {});

}  // namespace quellin::site
