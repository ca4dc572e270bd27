/*
 * Joins today's date, the records version and the dashboard figures into one JSON object.
 */
#include "site/page_data.hpp"

#include "catalogue/dashboard_figures.hpp"
#include "catalogue/record_json.hpp"

namespace quellin::site {

std::string encodePageData(const RecordList& records, std::string_view todayJalali, std::uint64_t recordsVersion) {
    const std::string version = std::to_string(recordsVersion);
    // The version is quoted because a JavaScript number loses digits above 2^53.
    return "{\"today\":" + encodeJsonString(todayJalali) + ",\"version\":\"" + version +
           "\",\"dashboard\":" + encodeDashboardFigures(records, recordsVersion) + "}";
}

}  // namespace quellin::site
