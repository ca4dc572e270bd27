/*
 * Turns a request's head and body into a response. handleRequest checks the target, then the host,
 * then picks the route and checks access, and only after that runs the route's handler; a redirect
 * among the answers loses its credentials at the end. requestBodyLimit works from the head alone
 * and goes through the same routing and the same accessFor, so both judge a request by one set of
 * rules.
 */
#include "site/request_handler.hpp"

#include <iterator>

#include "common/wall_clock.hpp"
#include "http/percent_encoding.hpp"
#include "http/query_parameters.hpp"
#include "http/request_target.hpp"
#include "site/access_check.hpp"
#include "site/audio_info_route.hpp"
#include "site/changes_route.hpp"
#include "site/host_check.hpp"
#include "notes/contacts_requests.hpp"
#include "site/notes_routes.hpp"
#include "site/page_data_notes.hpp"
#include "site/selection_routes.hpp"
#include "site/redirect_location.hpp"
#include "site/routing.hpp"
#include "site/session_route.hpp"
#include "site/static_file_handler.hpp"
#include "site/converted_file_handler.hpp"

namespace quellin::site {
namespace beast = boost::beast;
namespace {

http::Response prepared(std::string_view contentType, std::string_view bytes) {
    http::Response response;
    response.add("Content-Type", std::string(contentType));
    response.body.emplace_back(bytes);
    return response;
}

http::Response redirect(int status, std::string location) {
    http::Response response;
    response.status = status;
    // The address may still hold credentials at this point; sentOn takes them out as the last step
    // of handleRequest.
    response.add("Location", std::move(location));
    return response;
}

// A header sent once, or nothing: a repeated field that must be single is
// treated as absent.
template <class Name>
std::optional<std::string_view> single(const beast::http::request_header<>& request, Name name) {
    auto [first, last] = request.equal_range(name);
    if (first == last || std::next(first) != last) return std::nullopt;
    return std::string_view(first->value().data(), first->value().size());
}

// Takes the first field of that name even when it is repeated, where single would give nothing.
std::optional<std::string_view> any(const beast::http::request_header<>& request, beast::http::field name) {
    auto found = request.find(name);
    if (found == request.end()) return std::nullopt;
    return std::string_view(found->value().data(), found->value().size());
}

// Gathers what the file handlers need to answer conditional and range requests. The two dates,
// Range and If-Range go through single, so a repeated one is ignored and the request is treated as
// if it had not been sent.
http::FileRequest fileRequestOf(const beast::http::request_header<>& request) {
    http::FileRequest file;
    bool getOrHead = request.method() == beast::http::verb::get || request.method() == beast::http::verb::head;
    file.method = getOrHead ? http::MethodKind::GetOrHead : http::MethodKind::Other;
    file.conditions.ifMatch = any(request, beast::http::field::if_match);
    file.conditions.ifNoneMatch = any(request, beast::http::field::if_none_match);
    file.conditions.ifModifiedSince = single(request, beast::http::field::if_modified_since);
    file.conditions.ifUnmodifiedSince = single(request, beast::http::field::if_unmodified_since);
    file.range = single(request, beast::http::field::range);
    file.ifRange = single(request, beast::http::field::if_range);
    return file;
}

// Sorts the routes into the kinds the access check knows. Those not named here, such as the
// records, notes, contacts and waveform routes, fall under Other, and so does a new route until it
// is added. Media is the one kind for which the "s" parameter is read and the path is decoded.
RouteKind routeKindOf(const RouteDecision& decision) {
    if (std::holds_alternative<route::Page>(decision)) return RouteKind::Shell;
    if (std::holds_alternative<route::Asset>(decision)) return RouteKind::Asset;
    if (std::holds_alternative<route::Session>(decision)) return RouteKind::Session;
    if (std::holds_alternative<route::Audio>(decision) || std::holds_alternative<route::Play>(decision) ||
        std::holds_alternative<route::Zip>(decision)) {
        return RouteKind::Media;
    }
    return RouteKind::Other;
}

std::optional<std::string_view> firstParameter(const http::RequestTarget& target, std::string_view name) {
    std::optional<std::string_view> found;
    if (!target.hasQuery) return found;
    http::forEachQueryParameter(target.query, [&](const http::QueryParameter& parameter) {
        // The first match wins, so "s=a&s=b" gives "a". A parameter without a value gives an empty
        // text, which differs from the empty optional of one that is absent.
        if (!found && parameter.name == name) found = parameter.value.value_or(std::string_view{});
    });
    return found;
}

AccessRequest accessRequestOf(const beast::http::request_header<>& request, const http::RequestTarget& target,
                              RouteKind route, std::string_view decodedPath) {
    AccessRequest access;
    access.route = route;
    access.rawPath = target.path;
    access.decodedPath = decodedPath;
    const auto method = request.method();
    access.method = method == beast::http::verb::get || method == beast::http::verb::head ? MethodClass::GetOrHead
                    : method == beast::http::verb::post                                  ? MethodClass::Post
                                                                                         : MethodClass::Other;
    // Of two Authorization fields neither is taken, and the request counts as having none.
    access.authorization = single(request, beast::http::field::authorization);
    // On the other routes an "s" parameter plays no part in access.
    if (route == RouteKind::Media) access.signature = firstParameter(target, "s");
    access.fetchSite = single(request, "Sec-Fetch-Site");
    access.fetchMode = single(request, "Sec-Fetch-Mode");
    access.fetchDest = single(request, "Sec-Fetch-Dest");
    access.origin = single(request, beast::http::field::origin);
    return access;
}

// Answers that hold the records must not stay in the browser's disk cache.
http::Response unstored(http::Response response) {
    response.add("Cache-Control", "no-store");
    return response;
}

// A recording route's answer; a name it did not find that the snapshot lists
// in another form than the file's (not valid UTF-8) is tried by the real one.
template <class Serve>
http::Response servedByListedName(const std::string& path, const RecordsSnapshot& snapshot, Serve serve) {
    // serve can run twice, so it must not use up what it captures. The second run comes only after
    // a 404 and only for a name found in the table.
    http::Response response = serve(std::string_view(path));
    if (response.status != 404) return response;
    const RealNames& realNames = snapshot.realNames();
    // A form shared by several files is not in the table, so its 404 stands. The table's keys are
    // std::string, which is why path is passed as one and not as a view.
    if (auto real = realNames.find(path); real != realNames.end()) return serve(std::string_view(real->second));
    return response;
}

// Every redirect, the routes' and the file handler's: no credential in the
// address it sends the browser to, and not kept by the browser.
http::Response sentOn(http::Response response) {
    for (auto& [name, value] : response.headers) {
        // The name is compared exactly, so a handler must write it as "Location" for its address
        // to be cleaned here.
        if (name == "Location") value = withoutCredentials(value);
    }
    return unstored(std::move(response));
}

// The access decision for a parsed request, as handleRequest makes it.
AccessDecision accessFor(const Site& site, const server::RequestHead& request, const http::RequestTarget& target,
                         const RouteDecision& decision) {
    const RouteKind kind = routeKindOf(decision);
    // A media signature covers the decoded path, however it was escaped.
    std::string decodedPath;
    // Decoded for media only; a path that cannot be decoded is handed on as an empty one. The
    // string is declared out here so that it lives until checkAccess is done.
    if (kind == RouteKind::Media) decodedPath = http::percentDecode(target.path).value_or(std::string());
    // The clock is read at each call, so handleRequest makes its own decision and does not lean on
    // the one requestBodyLimit came to earlier.
    const AccessContext context{site.accessKey, wallClockSeconds(), site.port};
    return checkAccess(accessRequestOf(request, target, kind, decodedPath), context);
}

}  // namespace

// Says how many body bytes a request may send, before the body is looked at. It refuses nothing
// itself: a bad target or a denied request just gets the small limit, and handleRequest gives the
// answer.
std::size_t requestBodyLimit(const Site& site, const server::RequestHead& request) {
    std::string_view targetText(request.target().data(), request.target().size());
    auto target = http::parseRequestTarget(targetText);
    if (!target || target->form == http::TargetForm::Asterisk) return server::Handler::smallBodyLimit;
    const RouteDecision decision = routeRequest({target->path, target->query, target->hasQuery}, site.assets);
    // A new route that takes large bodies must be named here and given its limit in the return
    // below, or its bodies stay under the small limit.
    const bool large = std::holds_alternative<route::Contacts>(decision) || std::holds_alternative<route::Selection>(decision);
    // Only a request that may use the route gets to send that much.
    if (!large || accessFor(site, request, *target, decision) != AccessDecision::Granted) {
        return server::Handler::smallBodyLimit;
    }
    return std::holds_alternative<route::Contacts>(decision) ? notes::contactsBodyLimit : selectionBodyLimit;
}

http::Response handleRequest(const Site& site, const server::RequestHead& request, std::string_view body) {
    std::string_view targetText(request.target().data(), request.target().size());
    auto target = http::parseRequestTarget(targetText);
    if (!target) return http::badRequest();

    auto hostFields = request.equal_range(beast::http::field::host);
    auto hostCount = std::distance(hostFields.first, hostFields.second);
    // Two Host fields leave it open which one counts, so they are a bad request. HTTP/1.1 (version
    // 11) requires the field, while an HTTP/1.0 request may come without it.
    if (hostCount > 1 || (hostCount == 0 && request.version() == 11)) return http::badRequest();
    // The absolute form names the host itself, and then Host is ignored.
    std::optional<std::string_view> host;
    if (target->form == http::TargetForm::Absolute) {
        host = target->authority;
    } else if (hostCount == 1) {
        host = std::string_view(hostFields.first->value().data(), hostFields.first->value().size());
    }
    // Checked before routing, so a request meant for another host learns nothing of the routes. An
    // HTTP/1.0 request without Host has no name to compare and goes on.
    if (host && !namesThisListener(*host, site.port)) return http::forbidden();

    // The asterisk form has no path to route. It keeps NotFound, which the access check sees as
    // kind Other.
    RouteDecision decision = route::NotFound{};
    if (target->form != http::TargetForm::Asterisk) {
        decision = routeRequest({target->path, target->query, target->hasQuery}, site.assets);
    }
    // Comes before the handlers, so a refused request gets 403 and not a 404 or 405 that would
    // tell which paths exist. Unknown paths are judged as well, as kind Other.
    if (accessFor(site, request, *target, decision) == AccessDecision::Forbidden) return http::forbidden();

    if (target->form == http::TargetForm::Asterisk) {
        // "OPTIONS *" asks about the server as a whole; nothing else may use "*".
        if (request.method() != beast::http::verb::options) return http::badRequest();
        // The default response with no body is the whole answer to "OPTIONS *".
        return http::Response{};
    }

    // Each route type is matched at compile time by one branch. A type without a branch compiles
    // all the same and ends in the last else as 404, so a new route needs its branch here.
    http::Response response = std::visit(
        [&](auto&& chosen) -> http::Response {
            using Chosen = std::decay_t<decltype(chosen)>;
            if constexpr (std::is_same_v<Chosen, route::BadRequest>) {
                return http::badRequest();
            } else if constexpr (std::is_same_v<Chosen, route::Redirect>) {
                // The location is moved out of decision, which must not be read after the visit.
                return redirect(301, std::move(chosen.location));
            } else if constexpr (std::is_same_v<Chosen, route::Page>) {
                return unstored(prepared("text/html; charset=utf-8", site.shell));
            } else if constexpr (std::is_same_v<Chosen, route::Session>) {
                // Another method is turned away before the tickets are touched.
                if (request.method() != beast::http::verb::post) {
                    http::Response response = http::plainText(405, "405 Method Not Allowed\n");
                    response.add("Allow", "POST");
                    return response;
                }
                return sessionResponse(*site.tickets, site.accessKey, single(request, beast::http::field::authorization));
            } else if constexpr (std::is_same_v<Chosen, route::PageData>) {
                // Made for this answer: the body owns its text.
                http::Response response;
                response.add("Content-Type", "application/json; charset=utf-8");
                // The snapshot is a temporary that this statement lets go of, so the body must
                // hold text of its own. withNotesState returns a new string, which also carries
                // the notes' state of this moment.
                response.body.emplace_back(withNotesState(site.records->current()->pageData(), site));
                return unstored(std::move(response));
            } else if constexpr (std::is_same_v<Chosen, route::Records>) {
                http::Response response;
                response.add("Content-Type", "application/json; charset=utf-8");
                response.body.emplace_back(site.records->current()->recordsJSON());  // made for this answer
                return unstored(std::move(response));
            } else if constexpr (std::is_same_v<Chosen, route::RecordColumns>) {
                http::Response response;
                response.add("Content-Type", "application/json; charset=utf-8");
                response.body.emplace_back(site.records->current()->recordColumns());  // made for this answer
                return unstored(std::move(response));
            } else if constexpr (std::is_same_v<Chosen, route::Changes>) {
                // The pointer is null when notes are off, so changesResponse has to accept that.
                return changesResponse(*site.records, target->hasQuery ? target->query : "", site.notes.get(),
                                       site.notesFolder);
            } else if constexpr (std::is_same_v<Chosen, route::Notes>) {
                return notesResponse(site, request);
            } else if constexpr (std::is_same_v<Chosen, route::Note>) {
                return noteResponse(site, request, chosen.filename, body);
            } else if constexpr (std::is_same_v<Chosen, route::Contacts>) {
                return contactsResponse(site, request, body);
            } else if constexpr (std::is_same_v<Chosen, route::Selection>) {
                return selectionResponse(site, request, body);
            } else if constexpr (std::is_same_v<Chosen, route::Zip>) {
                return archiveResponse(site, request, chosen.path);
            } else if constexpr (std::is_same_v<Chosen, route::Asset>) {
                const page::Asset& asset = site.assets[chosen.index];
                http::Response response = prepared(asset.contentType, asset.bytes);
                // 31536000 seconds are 365 days, and immutable tells the browser not to ask again
                // within them. Changed bytes must therefore come under a new address, or browsers
                // go on using the old ones.
                response.add("Cache-Control", "public, max-age=31536000, immutable");
                return response;
            } else if constexpr (std::is_same_v<Chosen, route::Audio>) {
                std::string_view query = target->hasQuery ? target->query : "";
                // One snapshot serves the first try, the table of real names and the second try,
                // so they agree even if the current records are replaced meanwhile.
                auto snapshot = site.records->current();
                return servedByListedName(chosen.path, *snapshot, [&](std::string_view path) {
                    return serveStaticFile(path, *snapshot, fileRequestOf(request), query);
                });
            } else if constexpr (std::is_same_v<Chosen, route::Play>) {
                // Held in a local for the same reason as in the audio route: both tries must see
                // the same records.
                auto snapshot = site.records->current();
                return servedByListedName(chosen.path, *snapshot, [&](std::string_view path) {
                    return serveConvertedFile(path, *snapshot, fileRequestOf(request));
                });
            } else if constexpr (std::is_same_v<Chosen, route::Peaks>) {
                auto snapshot = site.records->current();
                return servedByListedName(chosen.path, *snapshot,
                                          [&](std::string_view path) { return serveWaveform(path, *snapshot); });
            } else if constexpr (std::is_same_v<Chosen, route::AudioInfo>) {
                // The path goes on as it came, without the second try of servedByListedName.
                return audioInfoResponse(chosen.path, *site.records->current());
            } else {
                return http::notFound();
            }
        },
        decision);
    // 304 is in the 3xx range but sends the browser nowhere: it confirms the copy the browser
    // holds, and no-store would contradict that.
    if (response.status >= 300 && response.status < 400 && response.status != 304) response = sentOn(std::move(response));
    return response;
}

}  // namespace quellin::site
