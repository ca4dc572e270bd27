#pragma once
// The body of /api/page-data: what the page needs before the records arrive,
// {"today":"<Jalali date>","version":"<records version>","dashboard":<figures>},
// with the dashboard's figures (catalogue/dashboard_figures.hpp) as compact
// JSON that writes no "<", ">" or "&" (they are escaped), so the page may put
// it in a data block of its own unharmed.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "catalogue/record_list.hpp"

namespace quellin::site {

std::string encodePageData(const RecordList& records, std::string_view todayJalali, std::uint64_t recordsVersion);

}  // namespace quellin::site
