#include "site/page_filling.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "catalogue/dashboard_figures.hpp"
#include "catalogue/record_json.hpp"
#include "common/build_version.hpp"
#include "platform/large_pages.hpp"

namespace quellin::site {
namespace {

// The records are written straight into the page: at tens of thousands of
// records a separate text would be copied and its memory touched twice.
struct Insertion {
    std::size_t position;
    std::size_t replacedLength;
    std::string_view text;
    enum class Content { Text, Records } content = Content::Text;
};

}  // namespace

std::string generateHTML(std::span<const Record> records, std::string_view todayJalali,
                         std::string_view pageTemplate, std::uint64_t recordsVersion) {
    const std::string version = std::to_string(recordsVersion);
    const std::size_t dashboardAt = pageTemplate.find(dashboardPlaceholder);
    const std::string figures =
        dashboardAt == std::string_view::npos ? std::string() : encodeDashboardFigures(records, recordsVersion);
    const std::string programVersion = versionLabel();
    std::array<Insertion, 5> insertions{{
        {pageTemplate.find(recordsPlaceholder), recordsPlaceholder.size(), {}, Insertion::Content::Records},
        {pageTemplate.find(todayPlaceholder), todayPlaceholder.size(), todayJalali},
        {pageTemplate.find(versionPlaceholder), versionPlaceholder.size(), version},
        {dashboardAt, dashboardPlaceholder.size(), figures},
        {pageTemplate.find(programVersionPlaceholder), programVersionPlaceholder.size(), programVersion},
    }};
    // The served page fetches its records instead of holding them: only a
    // template with the placeholder pays for their room.
    const bool holdsRecords = insertions[0].position != std::string_view::npos;
    std::ranges::sort(insertions, {}, &Insertion::position);

    std::string page;
    platform::reserveLarge(page, pageTemplate.size() + (holdsRecords ? encodedSizeHint(records, JsonLayout::Compact) : 0) +
                                     todayJalali.size() + version.size() + figures.size() +
                                     programVersion.size());
    std::size_t copied = 0;
    for (const Insertion& insertion : insertions) {
        // Missing, or overlapping the one before (they share no text in the page).
        if (insertion.position == std::string_view::npos || insertion.position < copied) continue;
        page.append(pageTemplate, copied, insertion.position - copied);
        if (insertion.content == Insertion::Content::Records) appendRecords(page, records, JsonLayout::Compact);
        else page.append(insertion.text);
        copied = insertion.position + insertion.replacedLength;
    }
    page.append(pageTemplate, copied);
    return page;
}

}  // namespace quellin::site
