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
#include <string_view>

#include "http/response.hpp"
#include "site/current_records.hpp"

namespace quellin::site {

http::Response changesResponse(const CurrentRecords& records, std::string_view rawQuery);

}  // namespace quellin::site
