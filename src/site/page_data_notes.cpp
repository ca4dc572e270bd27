/*
 * Adds the notes' availability and revision to page data that is already encoded.
 */
#include "site/page_data_notes.hpp"

#include "catalogue/record_json.hpp"

namespace quellin::site {

std::string withNotesState(std::string_view pageData, const Site& site) {
    std::int64_t revision = 0;
    if (site.notes) {
        // A failed lookup leaves the revision at 0, as with no store.
        if (auto current = site.notes->revisionOf(site.notesFolder)) revision = *current;
    }
    if (pageData.empty() || pageData.back() != '}') return std::string(pageData);
    // The closing brace is cut off and put back after the new members.
    std::string out(pageData.substr(0, pageData.size() - 1));
    out += ",\"notes\":";
    out += notes::availabilityJson(site.notesAvailability);
    out += ",\"notesRevision\":";
    appendJsonNumber(out, revision);
    out += '}';
    return out;
}

}  // namespace quellin::site
