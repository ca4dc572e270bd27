#include "site/page_filling.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "catalogue/dashboard_figures.hpp"
#include "common/build_version.hpp"
#include "platform/large_pages.hpp"

namespace quellin::site {
namespace {

struct Insertion {
    std::size_t position;
    std::size_t replacedLength;
    std::string_view text;
};

}  // namespace

std::string generateHTML(std::span<const Record> records, std::string_view todayJalali,
                         std::string_view pageTemplate, std::uint64_t recordsVersion) {
    const std::string version = std::to_string(recordsVersion);
    const std::size_t dashboardAt = pageTemplate.find(dashboardPlaceholder);
    const std::string figures =
        dashboardAt == std::string_view::npos ? std::string() : encodeDashboardFigures(records, recordsVersion);
    const std::string programVersion = versionLabel();
    std::array<Insertion, 4> insertions{{
        {pageTemplate.find(todayPlaceholder), todayPlaceholder.size(), todayJalali},
        {pageTemplate.find(versionPlaceholder), versionPlaceholder.size(), version},
        {dashboardAt, dashboardPlaceholder.size(), figures},
        {pageTemplate.find(programVersionPlaceholder), programVersionPlaceholder.size(), programVersion},
    }};
    std::ranges::sort(insertions, {}, &Insertion::position);

    std::string page;
    platform::reserveLarge(page, pageTemplate.size() + todayJalali.size() + version.size() + figures.size() +
                                     programVersion.size());
    std::size_t copied = 0;
    for (const Insertion& insertion : insertions) {
        // Missing, or overlapping the one before (they share no text in the page).
        if (insertion.position == std::string_view::npos || insertion.position < copied) continue;
        page.append(pageTemplate, copied, insertion.position - copied);
        page.append(insertion.text);
        copied = insertion.position + insertion.replacedLength;
    }
    page.append(pageTemplate, copied);
    return page;
}

}  // namespace quellin::site
