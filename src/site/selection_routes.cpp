/*
 * Downloads a chosen set of recordings in two requests. A POST carries the names, which are
 * checked against the current listing and held in `site.selections`; the answer gives a /zip/
 * address containing the held id. A GET or HEAD of that address finds the selection again, opens
 * each recording to learn its present size, and plans the archive that is generated while it is
 * sent. The listing is taken afresh for each request, so files may have changed between the two.
 */
#include "site/selection_routes.hpp"

#include <map>
#include <unordered_map>
#include <unordered_set>

#include "common/wall_clock.hpp"
#include "notes/json_reader.hpp"
#include "notes/records_csv.hpp"
#include "site/page_write.hpp"
#include "site/selection_archive.hpp"
#include "site/static_file_handler.hpp"

namespace quellin::site {
namespace beast = boost::beast;
namespace {

http::Response methodNotAllowed(std::string allowed) {
    http::Response response = http::plainText(405, "405 Method Not Allowed\n");
    response.add("Allow", std::move(allowed));
    return response;
}

// {"names":[...]}: the names in order, each once; other members are ignored.
Result<std::vector<std::string>> parseSelection(std::string_view body) {
    notes::JsonReader reader(body, "a selection");
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    bool hadNames = false;
    if (!reader.take('{')) return reader.failure("an object was expected");
    if (!reader.take('}')) {
        do {
            auto key = reader.string();
            if (!key) return std::unexpected(key.error());
            if (!reader.take(':')) return reader.failure("':' was expected");
            if (*key != "names") {
                if (auto skipped = reader.skipValue(); !skipped) return std::unexpected(skipped.error());
                // In a do-while loop, `continue` jumps to the condition, so the comma after a
                // skipped member is still consumed. The same holds for the empty array below.
                continue;
            }
            hadNames = true;
            if (!reader.take('[')) return reader.failure("\"names\" must be an array");
            if (reader.take(']')) continue;
            do {
                auto name = reader.string();
                if (!name) return std::unexpected(name.error());
                // The set only detects repeats while the vector keeps the order: "a", "b", "a"
                // gives "a", "b". Both live outside the loops, so a second "names" member adds to
                // the same list.
                if (seen.insert(*name).second) names.push_back(std::move(*name));
            } while (reader.take(','));
            if (!reader.take(']')) return reader.failure("']' was expected");
        } while (reader.take(','));
        if (!reader.take('}')) return reader.failure("'}' was expected");
    }
    if (!reader.atEnd()) return reader.failure("text after the object");
    // A missing "names" and an empty array are refused alike, so a selection that is held has at
    // least one name.
    if (!hadNames || names.empty()) return reader.failure("no names");
    return names;
}

// Used for both the address and the download's file name, so they agree: 3 recordings give
// "recordings-3.zip".
std::string archiveName(std::size_t count) { return "recordings-" + std::to_string(count) + ".zip"; }

// Each listed name's file and size, now: the archive's plan.
std::expected<std::vector<ArchiveMember>, http::Response> membersOf(const Selection& selection,
                                                                    const RecordsSnapshot& listed) {
    std::vector<ArchiveMember> members;
    members.reserve(selection.names.size());
    // The table of real names is fetched only when a listed name is first not found, and then
    // reused for the remaining names.
    const RealNames* realNames = nullptr;
    for (const std::string& name : selection.names) {
        auto opened = openBelowFolder(name, listed);
        if (!opened && opened.error().status == 404) {
            if (realNames == nullptr) realNames = &listed.realNames();
            // One retry under the real name; if there is none, the first 404 stands and is handled
            // below.
            if (auto real = realNames->find(name); real != realNames->end()) opened = openBelowFolder(real->second, listed);
        }
        // One unavailable recording refuses the whole archive. A 404 stays a 404, and every other
        // failure is answered as 403.
        if (!opened) {
            // Gone since it was chosen: the archive would not hold what was asked.
            return std::unexpected(http::plainText(opened.error().status == 404 ? 404 : 403,
                                                   "A chosen recording is no longer there: " + name + "\n"));
        }
        if (opened->file.kind() != platform::FileKind::Regular) {
            return std::unexpected(http::plainText(403, "A chosen recording is not a file: " + name + "\n"));
        }
        // The entry keeps the listed name even when the file was opened under its real one. The
        // size read here becomes part of the plan, and the archive checks it again when it opens
        // the file.
        members.push_back({name, opened->name, static_cast<std::uint64_t>(opened->file.size()),
                           opened->file.modifiedSeconds()});
    }
    return members;
}

// Builds the CSV in the selection's order. A name that has since left the listing gets no row, and
// without a notes store, or when its notes cannot be read, the rows are written with no notes.
std::string selectionCsv(const Site& site, const Selection& selection, const RecordsSnapshot& listed) {
    std::vector<RecordView> records;
    records.reserve(selection.names.size());
    for (const std::string& name : selection.names) {
        if (auto at = listed.positionOf(name)) records.push_back(listed.records()[*at]);
    }
    std::map<std::string, notes::Note, std::less<>> notes;
    if (site.notes) {
        if (auto all = site.notes->notesOf(site.notesFolder)) {
            for (notes::NamedNote& named : *all) notes.emplace(std::move(named.filename), std::move(named.note));
        }
    }
    // The pointers handed out point into the local `notes` map, which stays unchanged and alive
    // until `recordsCsv` returns. The map's transparent comparison allows the lookup by
    // string_view without a copy.
    return notes::recordsCsv(records, [&](std::string_view filename) -> const notes::Note* {
        auto found = notes.find(filename);
        return found == notes.end() ? nullptr : &found->second;
    });
}

}  // namespace

// Checks run before anything is stored: the method, the page-write rules with the body limit, the
// JSON, then the listing. Only a selection that passes them all is held.
http::Response selectionResponse(const Site& site, const server::RequestHead& request, std::string_view body) {
    if (request.method() != beast::http::verb::post) return methodNotAllowed("POST");
    if (auto refused = refusedPageWrite(request, body.size(), site.port, "application/json", selectionBodyLimit)) {
        return std::move(*refused);
    }
    auto names = parseSelection(body);
    if (!names) return http::plainText(400, names.error().message + "\n");
    auto snapshot = site.records->current();
    // Every name is checked before answering, so the message can give the full count. A single
    // unlisted name refuses the whole selection.
    std::size_t unlisted = 0;
    for (const std::string& name : *names) unlisted += snapshot->positionOf(name) ? 0 : 1;
    if (unlisted > 0) {
        return http::plainText(400, std::to_string(unlisted) + " of the names are not listed recordings.\n");
    }
    // The count is taken before the names are moved into the store, since the address and the JSON
    // below still need it.
    const std::size_t count = names->size();
    auto held = site.selections->hold(std::move(*names));
    if (!held) return http::plainText(500, held.error().message + "\n");
    http::Response response;
    response.add("Content-Type", "application/json; charset=utf-8");
    response.add("Cache-Control", "no-store");
    response.body.emplace_back("{\"address\":\"/zip/" + (*held)->id + "/" + archiveName(count) +
                               "\",\"count\":" + std::to_string(count) + "}");
    return response;
}

http::Response archiveResponse(const Site& site, const server::RequestHead& request, std::string_view below) {
    if (request.method() != beast::http::verb::get && request.method() != beast::http::verb::head) {
        return methodNotAllowed("GET, HEAD");
    }
    // The id is what stands before the first slash: "ab12/recordings-3.zip" gives "ab12". Of the
    // rest only the ".zip" ending is checked, because the download's name is made anew from the
    // selection.
    const std::size_t slash = below.find('/');
    if (slash == std::string_view::npos || !below.ends_with(".zip")) return http::notFound();
    auto selection = site.selections->find(below.substr(0, slash));
    if (!selection) return http::notFound();
    auto snapshot = site.records->current();
    auto members = membersOf(*selection, *snapshot);
    if (!members) return std::move(members.error());
    // Planning settles the archive's full length before the answer is built, so a failure here can
    // still be sent as a plain 500.
    auto archive = SelectionArchive::plan(std::move(*members), selectionCsv(site, *selection, *snapshot),
                                          wallClockSeconds());
    if (!archive) return http::plainText(500, archive.error().message + "\n");
    http::Response response;
    response.add("Content-Type", "application/zip");
    response.add("Content-Disposition", "attachment; filename=\"" + archiveName(selection->names.size()) + "\"");
    response.add("Cache-Control", "no-store");
    // The segment states the range, from 0 to the planned size, and `generated` supplies its
    // bytes. The size must be read before the archive pointer is moved away below.
    response.body.emplace_back(http::FileSegment{0, (*archive)->size()});
    response.generated = std::move(*archive);
    return response;
}

}  // namespace quellin::site
