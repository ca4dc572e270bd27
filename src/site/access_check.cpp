/*
 * Decides whether one request may proceed, from views of its fields and a context with the key,
 * the time and the port. Requests marked as coming from elsewhere are filtered first, whatever
 * credential they carry; then the route picks the rule. Nothing is kept between calls, and a
 * request that meets no rule for a grant ends as Forbidden.
 */
#include "site/access_check.hpp"

#include "site/host_check.hpp"
#include "site/media_signature.hpp"
#include "site/session_token.hpp"
#include "text/ascii.hpp"

namespace quellin::site {
namespace {

bool fromAnotherSite(const AccessRequest& request) {
    // Clients that send no such field pass here and are judged by the route's rule alone.
    if (!request.fetchSite) return false;
    // A site does not include the port, so a page from another port of this host is marked
    // "same-site" and has to count as foreign too.
    return equalsIgnoringCase(*request.fetchSite, "cross-site") || equalsIgnoringCase(*request.fetchSite, "same-site");
}

// The mode must be present, while a missing destination is accepted; a destination such as
// "iframe" fails, which keeps the page out of foreign frames.
bool isTopLevelNavigation(const AccessRequest& request) {
    return request.method == MethodClass::GetOrHead && request.fetchMode &&
           equalsIgnoringCase(*request.fetchMode, "navigate") &&
           (!request.fetchDest || equalsIgnoringCase(*request.fetchDest, "document"));
}

// A session is only started by a script of the page itself: a browser marks
// its request same-origin and names the page's origin, if anything.
bool fromThePage(const AccessRequest& request, std::uint16_t port) {
    if (request.fetchSite && !equalsIgnoringCase(*request.fetchSite, "same-origin")) return false;
    if (!request.origin) return true;
    constexpr std::string_view scheme = "http://";
    return request.origin->starts_with(scheme) && namesThisListener(request.origin->substr(scheme.size()), port);
}

bool holdsToken(const AccessRequest& request, std::string_view key) {
    auto token = credentialOf(request.authorization, "Bearer");
    return token && isValidSessionToken(*token, key);
}

}  // namespace

// The result is a view into the caller's text and lives no longer than that. "bearer  abc " with
// scheme "Bearer" gives "abc".
std::optional<std::string_view> credentialOf(std::optional<std::string_view> authorization, std::string_view scheme) {
    if (!authorization) return std::nullopt;
    std::string_view value = trimSpacesAndTabs(*authorization);
    // The size test comes first and keeps value[scheme.size()] in range: "Bearer" alone stops at 6
    // <= 6, and "Bearerabc" fails for want of the space.
    if (value.size() <= scheme.size() || !equalsIgnoringCase(value.substr(0, scheme.size()), scheme) ||
        value[scheme.size()] != ' ') {
        return std::nullopt;
    }
    std::string_view credential = trimSpacesAndTabs(value.substr(scheme.size()));
    if (credential.empty()) return std::nullopt;
    return credential;
}

AccessDecision checkAccess(const AccessRequest& request, const AccessContext& context) {
    if (fromAnotherSite(request)) {
        // Only the link that opens the dashboard may come from elsewhere.
        const bool opening = request.route == RouteKind::Shell && request.rawPath == "/" && isTopLevelNavigation(request);
        if (!opening) return AccessDecision::Forbidden;
    }
    switch (request.route) {
        case RouteKind::Shell:
        case RouteKind::Asset:
            return AccessDecision::Granted;
        case RouteKind::Session:
            return fromThePage(request, context.port) ? AccessDecision::Granted : AccessDecision::Forbidden;
        case RouteKind::Media:
            if (holdsToken(request, context.key)) return AccessDecision::Granted;
            // The token was tried first, so a signature matters only for requests without a valid
            // one.
            if (request.signature && isValidMediaSignature(*request.signature, request.decodedPath, context.key, context.now)) {
                return AccessDecision::Granted;
            }
            return AccessDecision::Forbidden;
        case RouteKind::Other:
            break;
    }
    return holdsToken(request, context.key) ? AccessDecision::Granted : AccessDecision::Forbidden;
}

}  // namespace quellin::site
