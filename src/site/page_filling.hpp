#pragma once
// The page as served: the template with the records, the dashboard's
// figures, today's date and the version of the records put in.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "catalogue/record.hpp"

namespace quellin::site {

inline constexpr std::string_view recordsPlaceholder = "%RECORDS_JSON%";
inline constexpr std::string_view todayPlaceholder = "%TODAY_JALALI%";
// The page asks for the changes made since this version of the list.
inline constexpr std::string_view versionPlaceholder = "%RECORDS_VERSION%";
// The dashboard's figures for the records (catalogue/dashboard_figures.hpp).
inline constexpr std::string_view dashboardPlaceholder = "%DASHBOARD_FIGURES%";
// The program's version, for the page's footer (common/build_version.hpp).
inline constexpr std::string_view programVersionPlaceholder = "%PROGRAM_VERSION%";

// The placeholders are located in the template before anything is inserted,
// so a record value that happens to hold "%TODAY_JALALI%" stays as it is. The
// records and the figures go in as compact JSON, which writes no "<" at all ("<", ">", "&",
// U+2028 and U+2029 are escaped): no value can end the data block they stand
// in, nor open a comment that would hide its end tag.
std::string generateHTML(std::span<const Record> records, std::string_view todayJalali,
                         std::string_view pageTemplate, std::uint64_t recordsVersion);

}  // namespace quellin::site
