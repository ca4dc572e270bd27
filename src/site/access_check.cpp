#include "site/access_check.hpp"

#include "http/ascii.hpp"
#include "site/access_key.hpp"

namespace quellin::site {
namespace {

constexpr std::string_view keyParameter = "key";

struct QuerySplit {
    std::optional<std::string_view> key;  // the first "key=" value
    std::string rest;                     // the other parameters, in order
};

QuerySplit splitQuery(std::string_view query) {
    QuerySplit split;
    while (true) {
        std::size_t amp = query.find('&');
        std::string_view part = query.substr(0, amp);
        std::size_t equals = part.find('=');
        if (part.substr(0, equals) == keyParameter) {
            if (!split.key) split.key = equals == std::string_view::npos ? std::string_view{} : part.substr(equals + 1);
        } else if (!part.empty()) {
            if (!split.rest.empty()) split.rest += '&';
            split.rest += part;
        }
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return split;
}

bool cookieHoldsKey(std::string_view field, std::string_view key) {
    bool found = false;
    while (!field.empty()) {
        std::size_t semicolon = field.find(';');
        std::string_view pair = http::trimWhitespace(field.substr(0, semicolon));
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
    return http::equalsIgnoringCase(*request.fetchSite, "cross-site") || http::equalsIgnoringCase(*request.fetchSite, "same-site");
}

bool isTopLevelNavigation(const AccessRequest& request) {
    return request.fetchMode && http::equalsIgnoringCase(*request.fetchMode, "navigate") &&
           (!request.fetchDest || http::equalsIgnoringCase(*request.fetchDest, "document"));
}

}  // namespace

AccessDecision checkAccess(const AccessRequest& request, std::string_view key) {
    QuerySplit query = request.hasQuery ? splitQuery(request.rawQuery) : QuerySplit{};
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
