/*
 * Decides table by table which requests are let in, given a fixed key, time and port. Small
 * builders start from a bare request and add credentials, fetch metadata or an origin, and
 * checkAccess judges the result against the shared context. The first table covers credentials and
 * the opening of a session, the second what other sites may do even with valid credentials, and
 * the last test the expiry of signatures.
 */
#include "site/access_check.hpp"

#include <gtest/gtest.h>

#include "site/media_signature.hpp"
#include "site/session_token.hpp"

namespace quellin::site {
namespace {

const std::string key(64, 'a');
// Differs from `key` in the last digit only, so a token made from it is well formed and wrong only
// in its key.
const std::string otherKey = std::string(63, 'a') + "b";
constexpr std::int64_t now = 1'800'000'000;
constexpr std::uint16_t port = 4321;
const AccessContext context{key, now, port};

// Constants in one file are initialised from top to bottom, so the key must stand above the token,
// and the token above the headers and the signature built from it.
const std::string token = *sessionToken(std::string(32, '1'), key);
const std::string bearer = "Bearer " + token;
const std::string foreignBearer = "Bearer " + *sessionToken(std::string(32, '1'), otherKey);
// Lower-case scheme, two blanks and a trailing one: accepted all the same.
const std::string spacedBearer = "bearer  " + token + " ";
const std::string ticketScheme = "Ticket " + token;
// The key itself has to be refused as a token, since it is what tokens are derived from.
const std::string keyAsToken = "Bearer " + key;
// Three parts joined by dots: the session's id, the expiry 1800000600, and a MAC over the path and
// that expiry made with the token. The token itself does not appear. The path is signed in decoded
// form, with a real blank.
const std::string signature =
    std::string(32, '1') + "." + std::to_string(now + 600) + "." + *mediaMac(token, "/files/a b.wav", now + 600);

// Both forms of the path get the same text, so these cases do not tell raw from decoded. Fields
// not set here keep their defaults until another builder fills them.
AccessRequest on(RouteKind route, std::string_view path = "/") {
    AccessRequest request;
    request.route = route;
    request.rawPath = path;
    request.decodedPath = path;
    return request;
}

// Like the other builders, takes the request by value and returns the changed copy, so calls nest
// and a shared request such as `media` stays as it was.
AccessRequest with(AccessRequest request, std::string_view authorization) {
    request.authorization = authorization;
    return request;
}

AccessRequest signedAs(AccessRequest request, std::string_view s) {
    request.signature = s;
    return request;
}

// The defaults describe a page opened in a tab. Frames, scripts and fetches have to name their own
// mode and destination.
AccessRequest from(AccessRequest request, std::string_view site, std::string_view mode = "navigate",
                   std::optional<std::string_view> dest = "document") {
    request.fetchSite = site;
    request.fetchMode = mode;
    request.fetchDest = dest;
    return request;
}

// Without an origin the field is absent, which is not the same as the text "null" that browsers
// send for a page opened from a file.
AccessRequest post(AccessRequest request, std::optional<std::string_view> origin = std::nullopt) {
    request.method = MethodClass::Post;
    request.origin = origin;
    return request;
}

constexpr auto Granted = AccessDecision::Granted;
constexpr auto Forbidden = AccessDecision::Forbidden;

TEST(CheckAccess, TheTokenOrASignatureOrNothingForTheShell) {
    const AccessRequest media = on(RouteKind::Media, "/files/a b.wav");
    const struct {
        const char* label;
        AccessRequest request;
        AccessDecision expected;
    } cases[] = {
        {"shell", on(RouteKind::Shell), Granted},
        {"another address of the shell", on(RouteKind::Shell, "/favicon.ico"), Granted},
        {"asset", on(RouteKind::Asset, "/assets/a.js"), Granted},
        {"api bare", on(RouteKind::Other, "/api/records"), Forbidden},
        {"api with the token", with(on(RouteKind::Other), bearer), Granted},
        {"scheme in another case", with(on(RouteKind::Other), spacedBearer), Granted},
        {"token of another key", with(on(RouteKind::Other), foreignBearer), Forbidden},
        {"token under another scheme", with(on(RouteKind::Other), ticketScheme), Forbidden},
        {"token without a scheme", with(on(RouteKind::Other), token), Forbidden},
        {"scheme alone", with(on(RouteKind::Other), "Bearer"), Forbidden},
        {"the key as the token", with(on(RouteKind::Other), keyAsToken), Forbidden},
        {"media with the token", with(media, bearer), Granted},
        {"media signed", signedAs(media, signature), Granted},
        {"media signed for another path", signedAs(on(RouteKind::Media, "/files/a.wav"), signature), Forbidden},
        {"media with a forged token and no signature", with(media, foreignBearer), Forbidden},
        {"a signature elsewhere than media", signedAs(on(RouteKind::Other, "/files/a b.wav"), signature), Forbidden},
        {"media bare", media, Forbidden},
        {"session from the page", post(on(RouteKind::Session), "http://127.0.0.1:4321"), Granted},
        {"session by name", post(on(RouteKind::Session), "http://localhost:4321"), Granted},
        {"session without an origin", post(on(RouteKind::Session)), Granted},
        {"session, same-origin", from(post(on(RouteKind::Session)), "same-origin", "cors", "empty"), Granted},
        {"session from another port", post(on(RouteKind::Session), "http://127.0.0.1:4322"), Forbidden},
        {"session from another scheme", post(on(RouteKind::Session), "https://127.0.0.1:4321"), Forbidden},
        {"session from a file", post(on(RouteKind::Session), "null"), Forbidden},
        {"session from another site", from(post(on(RouteKind::Session)), "cross-site", "cors", "empty"), Forbidden},
        {"session typed in", from(post(on(RouteKind::Session)), "none", "navigate", "document"), Forbidden},
    };
    for (const auto& c : cases) EXPECT_EQ(checkAccess(c.request, context), c.expected) << c.label;
}

// Other ports of the same host count as same-site to a browser, so "same-site" gets no more than
// "cross-site": a plain navigation to exactly "/", as a document. Valid tokens and signatures do
// not widen that.
TEST(CheckAccess, OtherSitesOnlyOpenTheShell) {
    // Carries a valid token, so a refusal below can come only from the fetch metadata; the same
    // request passes as same-origin.
    const AccessRequest media = with(on(RouteKind::Media, "/files/a b.wav"), bearer);
    const struct {
        const char* label;
        AccessRequest request;
        AccessDecision expected;
    } cases[] = {
        {"cross-site navigation to /", from(on(RouteKind::Shell), "cross-site"), Granted},
        {"same-site navigation to /", from(on(RouteKind::Shell), "SAME-SITE"), Granted},
        {"cross-site navigation elsewhere", from(on(RouteKind::Shell, "/x"), "cross-site"), Forbidden},
        {"cross-site frame", from(on(RouteKind::Shell), "cross-site", "navigate", "iframe"), Forbidden},
        {"cross-site fetch of the shell", from(on(RouteKind::Shell), "cross-site", "cors", "empty"), Forbidden},
        {"cross-site post to /", from(post(on(RouteKind::Shell)), "cross-site"), Forbidden},
        {"cross-site asset", from(on(RouteKind::Asset, "/assets/a.js"), "cross-site", "no-cors", "script"), Forbidden},
        {"cross-site audio with the token", from(media, "cross-site", "no-cors", "audio"), Forbidden},
        {"same-site audio signed",
         from(signedAs(on(RouteKind::Media, "/files/a b.wav"), signature), "same-site", "no-cors", "audio"), Forbidden},
        {"cross-site api with the token", from(with(on(RouteKind::Other), bearer), "cross-site", "cors", "empty"), Forbidden},
        {"same-origin audio", from(media, "same-origin", "no-cors", "audio"), Granted},
        {"typed-in navigation", from(on(RouteKind::Shell), "none"), Granted},
    };
    for (const auto& c : cases) EXPECT_EQ(checkAccess(c.request, context), c.expected) << c.label;
}

TEST(CheckAccess, ASignatureExpires) {
    const AccessRequest media = signedAs(on(RouteKind::Media, "/files/a b.wav"), signature);
    // The expiry itself still counts as valid: 1800000600 is granted and 1800000601 refused.
    EXPECT_EQ(checkAccess(media, {key, now + 600, port}), Granted);
    EXPECT_EQ(checkAccess(media, {key, now + 601, port}), Forbidden);
    // In time, but judged under another key: renewing the key ends the signatures made under the
    // old one.
    EXPECT_EQ(checkAccess(media, {otherKey, now, port}), Forbidden);
}

}  // namespace
}  // namespace quellin::site
