#include "site/access_check.hpp"

#include "text/ascii.hpp"
#include "http/query_parameters.hpp"
#include "site/access_key.hpp"
#include "text/ascii.hpp"

namespace quellin::site {
namespace {

constexpr std::string_view keyParameter = "key";

struct QuerySplit {
    std::optional<std::string_view> key;  // the first "key=" value
    std::string rest;                     // the other parameters, in order
};

QuerySplit takeKeyParameter(std::string_view query) {
    QuerySplit split;
    http::forEachQueryParameter(query, [&split](const http::QueryParameter& parameter) {
        if (parameter.name == keyParameter) {
            if (!split.key) split.key = parameter.value.value_or(std::string_view{});
        } else {
            if (!split.rest.empty()) split.rest += '&';
            split.rest += parameter.part;
        }
    });
    return split;
}

bool cookieHoldsKey(std::string_view field, std::string_view key) {
    bool found = false;
    while (!field.empty()) {
        std::size_t semicolon = field.find(';');
        std::string_view pair = trimSpacesAndTabs(field.substr(0, semicolon));
        std::size_t equals = pair.find('=');
        // Every pair is compared, so the time does not tell where the key stood.
        if (equals != std::string_view::npos && pair.substr(0, equals) == accessCookieName &&
            keysMatch(pair.substr(equals + 1), key)) {
            found = true;
        }
        if (semicolon == std::string_view::npos) break;
        field.remove_prefix(semicolon + 1);
    }
    return found;
}

bool fromAnotherSite(const AccessRequest& request) {
    if (!request.fetchSite) return false;
    return equalsIgnoringCase(*request.fetchSite, "cross-site") || equalsIgnoringCase(*request.fetchSite, "same-site");
}

bool isTopLevelNavigation(const AccessRequest& request) {
    return request.fetchMode && equalsIgnoringCase(*request.fetchMode, "navigate") &&
           (!request.fetchDest || equalsIgnoringCase(*request.fetchDest, "document"));
}

}  // namespace

AccessDecision checkAccess(const AccessRequest& request, std::string_view key) {
    QuerySplit query = request.hasQuery ? takeKeyParameter(request.rawQuery) : QuerySplit{};
    const bool keyGiven = query.key && keysMatch(*query.key, key);
    const bool pageWithKey = keyGiven && request.route == RouteKind::Page && request.method == MethodClass::GetOrHead;

    if (fromAnotherSite(request)) {
        // Only the link that opens the dashboard may come from elsewhere.
        if (!(pageWithKey && request.rawPath == "/" && isTopLevelNavigation(request))) return access::Forbidden{};
    }
    if (pageWithKey) {
        std::string location(request.rawPath);
        if (!query.rest.empty()) location += "?" + query.rest;
        return access::KeyAccepted{std::move(location)};
    }
    if (keyGiven) return access::Granted{};
    for (std::string_view field : request.cookies) {
        if (cookieHoldsKey(field, key)) return access::Granted{};
    }
    return access::Forbidden{};
}

std::string accessCookie(std::string_view key) {
    // 400 days, the longest that browsers keep a cookie.
    return std::string(accessCookieName) + "=" + std::string(key) + "; Path=/; Max-Age=34560000; HttpOnly; SameSite=Strict";
}

}  // namespace quellin::site
