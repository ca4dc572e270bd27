/*
 * Gives file names the form the page sees and builds the table that leads from that form back to
 * the real name.
 */
#include "site/real_names.hpp"

#include <unordered_set>

#include "text/utf8.hpp"

namespace quellin::site {

std::string asListedName(std::string_view name) {
    std::string listed;
    listed.reserve(name.size());
    for (std::size_t at = 0; at < name.size();) {
        const DecodedChar decoded = decodeUtf8(name, at);
        // The length tells a bad byte from a real U+FFFD in the name, which takes three bytes and
        // is copied below.
        if (decoded.codePoint == replacementCharacter && decoded.length == 1) {
            listed += "\xEF\xBF\xBD";
        } else {
            listed.append(name.substr(at, decoded.length));
        }
        at += decoded.length;
    }
    return listed;
}

RealNames realNamesOf(const RecordList& records) {
    RealNames names;
    // Remembers the forms already dropped, or a third name with the same form would be entered
    // again after the erase.
    std::unordered_set<std::string> shared;
    for (const RecordView record : records) {
        std::string listed = asListedName(record.Filename);
        if (listed == record.Filename || shared.contains(listed)) continue;
        auto [entry, added] = names.try_emplace(listed, std::string(record.Filename));
        if (!added && entry->second != record.Filename) {
            names.erase(entry);
            shared.insert(std::move(listed));
        }
    }
    return names;
}

}  // namespace quellin::site
