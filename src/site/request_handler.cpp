#include "site/request_handler.hpp"

#include <iterator>

#include "http/request_target.hpp"
#include "site/access_check.hpp"
#include "site/changes_route.hpp"
#include "site/host_check.hpp"
#include "site/notes_routes.hpp"
#include "site/routing.hpp"
#include "site/static_file_handler.hpp"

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

std::optional<std::string_view> any(const beast::http::request_header<>& request, beast::http::field name) {
    auto found = request.find(name);
    if (found == request.end()) return std::nullopt;
    return std::string_view(found->value().data(), found->value().size());
}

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

AccessRequest accessRequestOf(const beast::http::request_header<>& request, const http::RequestTarget& target,
                              const RouteDecision& decision) {
    AccessRequest access;
    access.rawPath = target.path;
    access.rawQuery = target.query;
    access.hasQuery = target.hasQuery;
    bool getOrHead = request.method() == beast::http::verb::get || request.method() == beast::http::verb::head;
    access.method = getOrHead ? MethodClass::GetOrHead : MethodClass::Other;
    access.route = std::holds_alternative<route::Page>(decision) ? RouteKind::Page : RouteKind::Other;
    auto [first, last] = request.equal_range(beast::http::field::cookie);
    for (auto field = first; field != last; ++field) access.cookies.emplace_back(field->value().data(), field->value().size());
    access.fetchSite = single(request, "Sec-Fetch-Site");
    access.fetchMode = single(request, "Sec-Fetch-Mode");
    access.fetchDest = single(request, "Sec-Fetch-Dest");
    return access;
}

// Answers that hold the records must not stay in the browser's disk cache.
http::Response unstored(http::Response response) {
    response.add("Cache-Control", "no-store");
    return response;
}

}  // namespace

http::Response handleRequest(const Site& site, const server::RequestHead& request, std::string_view body) {
    std::string_view targetText(request.target().data(), request.target().size());
    auto target = http::parseRequestTarget(targetText);
    if (!target) return http::badRequest();

    auto hostFields = request.equal_range(beast::http::field::host);
    auto hostCount = std::distance(hostFields.first, hostFields.second);
    if (hostCount > 1 || (hostCount == 0 && request.version() == 11)) return http::badRequest();
    // The absolute form names the host itself, and then Host is ignored.
    std::optional<std::string_view> host;
    if (target->form == http::TargetForm::Absolute) {
        host = target->authority;
    } else if (hostCount == 1) {
        host = std::string_view(hostFields.first->value().data(), hostFields.first->value().size());
    }
    if (host && !namesThisListener(*host, site.port)) return http::forbidden();

    RouteDecision decision = route::NotFound{};
    if (target->form != http::TargetForm::Asterisk) {
        decision = routeRequest({target->path, target->query, target->hasQuery}, site.assets);
    }
    AccessDecision access = checkAccess(accessRequestOf(request, *target, decision), site.accessKey);
    if (std::holds_alternative<access::Forbidden>(access)) return http::forbidden();
    if (auto* accepted = std::get_if<access::KeyAccepted>(&access)) {
        http::Response response = unstored(redirect(303, std::move(accepted->location)));
        response.add("Set-Cookie", accessCookie(site.accessKey));
        return response;
    }

    if (target->form == http::TargetForm::Asterisk) {
        // "OPTIONS *" asks about the server as a whole; nothing else may use "*".
        if (request.method() != beast::http::verb::options) return http::badRequest();
        return http::Response{};
    }

    return std::visit(
        [&](auto&& chosen) -> http::Response {
            using Chosen = std::decay_t<decltype(chosen)>;
            if constexpr (std::is_same_v<Chosen, route::BadRequest>) {
                return http::badRequest();
            } else if constexpr (std::is_same_v<Chosen, route::Redirect>) {
                return redirect(301, std::move(chosen.location));
            } else if constexpr (std::is_same_v<Chosen, route::Page>) {
                auto snapshot = site.records->current();
                http::Response response = unstored(prepared("text/html; charset=utf-8", snapshot->htmlContent()));
                response.keepAlive = std::move(snapshot);
                return response;
            } else if constexpr (std::is_same_v<Chosen, route::Records>) {
                auto snapshot = site.records->current();
                http::Response response = unstored(prepared("application/json; charset=utf-8", snapshot->recordsJSON()));
                response.keepAlive = std::move(snapshot);
                return response;
            } else if constexpr (std::is_same_v<Chosen, route::RecordColumns>) {
                auto snapshot = site.records->current();
                http::Response response = unstored(prepared("application/json; charset=utf-8", snapshot->recordColumns()));
                response.keepAlive = std::move(snapshot);
                return response;
            } else if constexpr (std::is_same_v<Chosen, route::Changes>) {
                return changesResponse(*site.records, target->hasQuery ? target->query : "", site.notes.get(),
                                       site.notesFolder);
            } else if constexpr (std::is_same_v<Chosen, route::Notes>) {
                return notesResponse(site, request);
            } else if constexpr (std::is_same_v<Chosen, route::Note>) {
                return noteResponse(site, request, chosen.filename, body);
            } else if constexpr (std::is_same_v<Chosen, route::Asset>) {
                const page::Asset& asset = site.assets[chosen.index];
                http::Response response = prepared(asset.contentType, asset.bytes);
                response.add("Cache-Control", "public, max-age=31536000, immutable");
                return response;
            } else if constexpr (std::is_same_v<Chosen, route::Audio>) {
                std::string_view query = target->hasQuery ? target->query : "";
                http::Response response = serveStaticFile(chosen.path, fileRequestOf(request), query);
                if (response.status == 404) {
                    if (auto real = site.realNames.find(chosen.path); real != site.realNames.end()) {
                        response = serveStaticFile(real->second, fileRequestOf(request), query);
                    }
                }
                return response;
            } else {
                return http::notFound();
            }
        },
        decision);
}

}  // namespace quellin::site
