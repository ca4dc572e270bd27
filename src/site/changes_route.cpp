/*
 * Answers a poll with the record changes as JSON, then splices the notes changes into the same
 * object. `numberOf` reads both versions from the raw query, and `notesPart` builds a member that
 * starts with a comma, to fit before the closing brace.
 */
#include "site/changes_route.hpp"

#include <optional>

#include "catalogue/record_json.hpp"
#include "http/query_parameters.hpp"
#include "notes/note_requests.hpp"
#include "text/number.hpp"

namespace quellin::site {
namespace {

// The value of the first `name` parameter, when it is a decimal number.
std::optional<std::uint64_t> numberOf(std::string_view query, std::string_view name) {
    std::optional<std::uint64_t> number;
    bool seen = false;
    http::forEachQueryParameter(query, [&](const http::QueryParameter& parameter) {
        if (seen || parameter.name != name || !parameter.value) return;
        // Set before parsing, so the first parameter with a value decides: "since=x&since=5" gives
        // nothing, not 5.
        seen = true;
        if (auto value = parseNumber<std::uint64_t>(*parameter.value)) number = *value;
    });
    return number;
}

// ,"notes":{"revision":R,"changed":{...}} for the notes changed since `since`.
std::string notesPart(const notes::NotesStore& notes, std::string_view folder, std::int64_t since) {
    auto revision = notes.revisionOf(folder);
    // An empty string on failure leaves the records answer valid, without notes.
    if (!revision) return {};
    std::string out = ",\"notes\":{\"revision\":";
    appendJsonNumber(out, *revision);
    out += ",\"changed\":{";
    // With revision 7, `since` 7 gives an empty "changed", 5 asks for the changes after 5, and 9
    // asks from -1.
    if (*revision != since) {
        // A revision ahead of the folder's (another database) asks for all.
        auto changes = notes.changesSince(folder, *revision < since ? -1 : since);
        if (!changes) return {};
        bool first = true;
        for (const notes::NamedNote& named : *changes) {
            if (!first) out += ',';
            first = false;
            appendJsonString(out, named.filename);
            out += ':';
            out += named.note.removed() ? "null" : notes::noteJson(named.note);
        }
    }
    out += "}}";
    return out;
}

}  // namespace

http::Response changesResponse(const CurrentRecords& records, std::string_view rawQuery, const notes::NotesStore* notes,
                               std::string_view notesFolder) {
    http::Response response;
    response.add("Content-Type", "application/json; charset=utf-8");
    response.add("Cache-Control", "no-store");
    // A missing or unreadable number gives the whole list, as no version is known.
    std::string body = records.changesSince(numberOf(rawQuery, "since"));
    const auto notesSince = numberOf(rawQuery, "notes");
    if (notes != nullptr && notesSince && !body.empty() && body.back() == '}') {
        // {"version":5} loses its brace, gains the notes member and is closed again.
        body.pop_back();
        body += notesPart(*notes, notesFolder, static_cast<std::int64_t>(*notesSince));
        body += '}';
    }
    response.body.emplace_back(std::move(body));
    return response;
}

}  // namespace quellin::site
