#pragma once
// Who may use the server. Nothing ambient grants access (a browser sends
// 127.0.0.1's cookies to every port, and any local account can connect):
// - the shell ("/" and the page's other addresses) and "/assets/" hold no
//   records and are open;
// - POST /api/session trades a one-time ticket for a session token, from the
//   page's own origin only (session_route.hpp);
// - "/files/" and "/play/" take the token ("Authorization: Bearer") or a
//   media signature for exactly their decoded path (media_signature.hpp);
// - everything else takes the token.
// Requests that a browser marks as coming from another site are refused
// outright (they could probe for recordings or frame the page), except the
// top-level navigation to "/".
#include <cstdint>
#include <optional>
#include <string_view>

namespace quellin::site {

enum class RouteKind {
    Shell,    // the page without data
    Asset,    // its embedded libraries
    Session,  // POST /api/session
    Media,    // "/files/", "/play/"
    Other,    // the API, waveforms, redirects, errors
};
enum class MethodClass { GetOrHead, Post, Other };

struct AccessRequest {
    RouteKind route = RouteKind::Other;
    MethodClass method = MethodClass::GetOrHead;
    std::string_view rawPath;
    std::string_view decodedPath;                 // what a media signature covers
    std::optional<std::string_view> authorization;  // the Authorization field, when sent once
    std::optional<std::string_view> signature;      // the first "s" parameter
    std::optional<std::string_view> fetchSite, fetchMode, fetchDest;  // Sec-Fetch-*
    std::optional<std::string_view> origin;
};

// What the decision depends on besides the request.
struct AccessContext {
    std::string_view key;
    std::int64_t now = 0;     // Unix seconds, for signatures' expiry
    std::uint16_t port = 0;   // this server's, for the Origin of a session request
};

enum class AccessDecision { Granted, Forbidden };

AccessDecision checkAccess(const AccessRequest& request, const AccessContext& context);

// The credential after `scheme` ("Bearer", "Ticket") in an Authorization
// value, the scheme in any letter case.
std::optional<std::string_view> credentialOf(std::optional<std::string_view> authorization, std::string_view scheme);

}  // namespace quellin::site
