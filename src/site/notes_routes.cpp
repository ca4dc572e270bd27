/*
 * Answers the notes and contacts requests from the store held in the Site, turning its results
 * into JSON and its errors into plain text. A write passes its checks in a fixed order: method,
 * then refusedPageWrite for sender, type and size, then whether there is a store, and only then is
 * a body parsed and the store changed. A request wrong in several ways therefore gets the answer
 * of the first check it fails.
 */
#include "site/notes_routes.hpp"

#include "common/wall_clock.hpp"
#include "notes/contacts_csv.hpp"
#include "notes/contacts_requests.hpp"
#include "notes/note_requests.hpp"
#include "site/page_write.hpp"

namespace quellin::site {
namespace beast = boost::beast;
namespace {

http::Response json(std::string body) {
    http::Response response;
    response.add("Content-Type", "application/json; charset=utf-8");
    response.add("Cache-Control", "no-store");
    response.body.emplace_back(std::move(body));
    return response;
}

http::Response unavailable(const Site& site) { return http::plainText(503, site.notesAvailability.reason + "\n"); }

http::Response methodNotAllowed(std::string allowed) {
    http::Response response = http::plainText(405, "405 Method Not Allowed\n");
    response.add("Allow", std::move(allowed));
    return response;
}

bool isRead(const server::RequestHead& request) {
    return request.method() == beast::http::verb::get || request.method() == beast::http::verb::head;
}

// A store's refusal as an answer: the user's mistake, a full disk, a
// read-only database, or anything else.
http::Response storeFailure(const Site& site, const Error& error) {
    const std::string text = error.message + "\n";
    // These three codes blame what was sent, so they answer 400 with the store's own message.
    if (error.code == std::errc::invalid_argument || error.code == std::errc::value_too_large ||
        error.code == std::errc::illegal_byte_sequence)
        return http::plainText(400, text);
    // The reason kept in the Site is sent here, not the message of this error.
    if (error.code == std::errc::read_only_file_system) return unavailable(site);
    // A full disk is known by its message alone, so this text and the store's wording must change
    // together.
    if (error.message.find("the disk is full") != std::string::npos) return http::plainText(507, text);
    return http::plainText(500, text);
}

}  // namespace

http::Response notesResponse(const Site& site, const server::RequestHead& request) {
    if (!isRead(request)) return methodNotAllowed("GET, HEAD");
    if (!site.notes) return unavailable(site);
    auto notes = site.notes->notesOf(site.notesFolder);
    if (!notes) return http::plainText(500, notes.error().message + "\n");
    return json(notes::notesJson(*notes));
}

http::Response noteResponse(const Site& site, const server::RequestHead& request, std::string_view filename,
                            std::string_view body) {
    const bool put = request.method() == beast::http::verb::put;
    if (!put && request.method() != beast::http::verb::delete_) return methodNotAllowed("PUT, DELETE");
    // A DELETE passes an empty type, with which checkPageWrite stops after the sender check and
    // looks at neither type nor size.
    if (auto refused = refusedPageWrite(request, body.size(), site.port, put ? "application/json" : "",
                                        notes::noteBodyLimit)) {
        return std::move(*refused);
    }
    // Comes before the store check: with notes off, an unlisted name still answers 404, not 503.
    // It holds for DELETE as well as PUT.
    if (!site.records->current()->positionOf(filename)) return http::notFound();
    if (!site.notes) return unavailable(site);
    if (!put) {
        auto removed = site.notes->removeNote(site.notesFolder, filename, wallClockSeconds());
        if (!removed) return storeFailure(site, removed.error());
        return json("{}");
    }
    auto input = notes::parseNoteBody(body);
    if (!input) return http::plainText(400, input.error().message + "\n");
    auto stored = site.notes->setNote(site.notesFolder, filename, input->text, input->flag, wallClockSeconds());
    if (!stored) return storeFailure(site, stored.error());
    // The answer is built from what the store returned, not from the input.
    return json(notes::noteJson(*stored));
}

http::Response contactsResponse(const Site& site, const server::RequestHead& request, std::string_view body) {
    if (isRead(request)) {
        if (!site.notes) return unavailable(site);
        // The revision is read before the list. A change landing between the two calls then leaves
        // a newer list under an older revision, which a later comparison shows as changed; the
        // other order could give an old list the new revision and hide the change.
        auto revision = site.notes->contactsRevision();
        auto contacts = site.notes->contacts();
        if (!revision || !contacts) return http::plainText(500, (revision ? contacts.error() : revision.error()).message + "\n");
        return json(notes::contactsJson(*revision, *contacts));
    }
    if (request.method() != beast::http::verb::put) return methodNotAllowed("GET, HEAD, PUT");
    if (auto refused = refusedPageWrite(request, body.size(), site.port, "text/csv", notes::contactsBodyLimit)) {
        return std::move(*refused);
    }
    if (!site.notes) return unavailable(site);
    // Parsed in full before the store is touched, so a body that cannot be parsed leaves the
    // stored list as it was.
    auto parsed = notes::parseContactsCsv(body);
    if (!parsed) return http::plainText(400, notes::persianImportFailure(parsed.error()) + "\n");
    if (auto replaced = site.notes->replaceContacts(parsed->contacts); !replaced) return storeFailure(site, replaced.error());
    return json(notes::importJson(parsed->contacts.size(), parsed->skippedLines));
}

}  // namespace quellin::site
