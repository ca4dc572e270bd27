#include "site/changes_route.hpp"

#include <charconv>
#include <optional>

#include "catalogue/record_json.hpp"
#include "notes/note_requests.hpp"

namespace quellin::site {
namespace {

// The value of the first `name` parameter, when it is a decimal number.
std::optional<std::uint64_t> numberOf(std::string_view query, std::string_view name) {
    while (!query.empty()) {
        const std::size_t end = query.find('&');
        const std::string_view parameter = query.substr(0, end);
        if (parameter.size() > name.size() && parameter.starts_with(name) && parameter[name.size()] == '=') {
            const std::string_view digits = parameter.substr(name.size() + 1);
            std::uint64_t value = 0;
            const auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
            if (error != std::errc() || stop != digits.data() + digits.size() || digits.empty()) return std::nullopt;
            return value;
        }
        if (end == std::string_view::npos) break;
        query.remove_prefix(end + 1);
    }
    return std::nullopt;
}

// ,"notes":{...} for the notes changed since `since`, or nothing.
std::string notesPart(const notes::NotesStore& notes, std::string_view folder, std::int64_t since) {
    auto revision = notes.revisionOf(folder);
    if (!revision || *revision == since) return {};
    auto changes = notes.changesSince(folder, *revision < since ? -1 : since);
    if (!changes) return {};
    std::string out = ",\"notes\":{\"revision\":";
    appendJsonNumber(out, *revision);
    out += ",\"changed\":{";
    bool first = true;
    for (const notes::NamedNote& named : *changes) {
        if (!first) out += ',';
        first = false;
        appendJsonString(out, named.filename);
        out += ':';
        out += named.note.removed() ? "null" : notes::noteJson(named.note);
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
    std::string body = records.changesSince(numberOf(rawQuery, "since"));
    const auto notesSince = numberOf(rawQuery, "notes");
    if (notes != nullptr && notesSince && !body.empty() && body.back() == '}') {
        body.pop_back();
        body += notesPart(*notes, notesFolder, static_cast<std::int64_t>(*notesSince));
        body += '}';
    }
    response.body.emplace_back(std::move(body));
    return response;
}

}  // namespace quellin::site
