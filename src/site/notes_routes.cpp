#include "site/notes_routes.hpp"

#include <chrono>

#include "notes/note_requests.hpp"

namespace quellin::site {
namespace beast = boost::beast;
namespace {

std::optional<std::string_view> single(const server::RequestHead& request, beast::http::field name) {
    auto [first, last] = request.equal_range(name);
    if (first == last || std::next(first) != last) return std::nullopt;
    return std::string_view(first->value().data(), first->value().size());
}

std::optional<std::string_view> single(const server::RequestHead& request, std::string_view name) {
    auto [first, last] = request.equal_range(name);
    if (first == last || std::next(first) != last) return std::nullopt;
    return std::string_view(first->value().data(), first->value().size());
}

http::Response json(std::string body) {
    http::Response response;
    response.add("Content-Type", "application/json; charset=utf-8");
    response.add("Cache-Control", "no-store");
    response.body.emplace_back(std::move(body));
    return response;
}

http::Response unavailable(const Site& site) { return http::plainText(503, "Notes are off: " + site.notesUnavailable + "\n"); }

http::Response methodNotAllowed(std::string allowed) {
    http::Response response = http::plainText(405, "405 Method Not Allowed\n");
    response.add("Allow", std::move(allowed));
    return response;
}

// A store's refusal as an answer: the user's mistake, a full disk, a
// read-only database, or anything else.
http::Response storeFailure(const Error& error) {
    const std::string text = error.message + "\n";
    if (error.code == std::errc::invalid_argument || error.code == std::errc::value_too_large ||
        error.code == std::errc::illegal_byte_sequence)
        return http::plainText(400, text);
    if (error.code == std::errc::read_only_file_system) return http::plainText(503, text);
    if (error.message.find("the disk is full") != std::string::npos) return http::plainText(507, text);
    return http::plainText(500, text);
}

std::int64_t now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

http::Response notesResponse(const Site& site, const server::RequestHead& request) {
    if (request.method() != beast::http::verb::get && request.method() != beast::http::verb::head)
        return methodNotAllowed("GET, HEAD");
    if (!site.notes) return unavailable(site);
    auto notes = site.notes->notesOf(site.notesFolder);
    if (!notes) return http::plainText(500, notes.error().message + "\n");
    http::Response response = json(notes::notesJson(*notes));
    if (!site.notes->readOnlyReason().empty()) response.add("X-Notes", "read-only");
    return response;
}

http::Response noteResponse(const Site& site, const server::RequestHead& request, std::string_view filename,
                            std::string_view body) {
    const bool put = request.method() == beast::http::verb::put;
    if (!put && request.method() != beast::http::verb::delete_) return methodNotAllowed("PUT, DELETE");
    notes::WriteRequest write;
    write.fetchSite = single(request, "Sec-Fetch-Site");
    write.origin = single(request, beast::http::field::origin);
    write.contentType = single(request, beast::http::field::content_type);
    write.port = site.port;
    write.bodyBytes = body.size();
    write.expectsJson = put;
    if (auto refusal = notes::checkPageWrite(write)) return http::plainText(refusal->status, refusal->message);
    if (!site.records->current()->positionOf(filename)) return http::notFound();
    if (!site.notes) return unavailable(site);
    if (!put) {
        auto removed = site.notes->removeNote(site.notesFolder, filename, now());
        if (!removed) return storeFailure(removed.error());
        return json("{}");
    }
    auto input = notes::parseNoteBody(body);
    if (!input) return http::plainText(400, input.error().message + "\n");
    auto stored = site.notes->setNote(site.notesFolder, filename, input->text, input->flag, now());
    if (!stored) return storeFailure(stored.error());
    return json(notes::noteJson(*stored));
}

}  // namespace quellin::site
