#pragma once
// What the dashboard shows of a record list, worked out where the list is:
// the page draws its dashboard from these few figures at once, while the
// records themselves are still on their way.
//
//   {"version":V,"total":N,"storage":BYTES,"channels":DISTINCT,
//    "dates":[[DATE,COUNT],...],"dirs":[[DIR,COUNT],...],"recent":[RECORD,...]}
//
// Texts are counted as the page sees them, by their JSON text: two spellings
// that the JSON makes one (bytes that are not UTF-8) count once. A record
// without a date is in no date's count; "recent" holds the first six records
// as the record JSON writes them. Like the record JSON, the text holds no "<".
#include <cstdint>
#include <span>
#include <string>

#include "catalogue/record_list.hpp"

namespace quellin {

inline constexpr std::size_t dashboardRecentCount = 6;

std::string encodeDashboardFigures(const RecordList& records, std::uint64_t version);

}  // namespace quellin
