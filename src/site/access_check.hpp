#pragma once
// Who may use the server: a request must carry the access key, either in
// the cookie the server hands out or in the address's "key" parameter.
// Requests that a browser marks as coming from another site are refused
// outright (they could probe for recordings or frame the page), except the
// top-level navigation to "/" that brings the key itself.
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quellin::site {

inline constexpr std::string_view accessCookieName = "quellin_key";

enum class RouteKind { Page, Other };
enum class MethodClass { GetOrHead, Other };

struct AccessRequest {
    std::string_view rawPath;
    std::string_view rawQuery;
    bool hasQuery = false;
    MethodClass method = MethodClass::GetOrHead;
    RouteKind route = RouteKind::Other;
    std::vector<std::string_view> cookies;  // every Cookie field, as sent
    std::optional<std::string_view> fetchSite, fetchMode, fetchDest;  // Sec-Fetch-*
};

namespace access {
struct Granted {
    bool operator==(const Granted&) const = default;
};
struct Forbidden {
    bool operator==(const Forbidden&) const = default;
};
// The page asked for with the right key: set the cookie and send the browser
// to the same address without the key, so the key leaves the address bar
// and the history.
struct KeyAccepted {
    std::string location;
    bool operator==(const KeyAccepted&) const = default;
};
}  // namespace access

using AccessDecision = std::variant<access::Granted, access::Forbidden, access::KeyAccepted>;

AccessDecision checkAccess(const AccessRequest& request, std::string_view key);

// The Set-Cookie value that carries `key`: HttpOnly, SameSite=Strict, for
// the whole server, kept across browser restarts.
std::string accessCookie(std::string_view key);

}  // namespace quellin::site
