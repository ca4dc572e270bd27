#include "site/access_check.hpp"

#include <gtest/gtest.h>

namespace quellin::site {
namespace {

const std::string key(64, 'a');
const std::string otherKey = std::string(63, 'a') + "b";

struct Case {
    const char* label;
    AccessRequest request;
    AccessDecision expected;
};

AccessRequest page(std::string_view query = {}, std::vector<std::string_view> cookies = {}) {
    AccessRequest request;
    request.rawPath = "/";
    request.rawQuery = query;
    request.hasQuery = !query.empty();
    request.route = RouteKind::Page;
    request.cookies = std::move(cookies);
    return request;
}

AccessRequest audio(std::vector<std::string_view> cookies = {}, std::string_view query = {}) {
    AccessRequest request = page(query, std::move(cookies));
    request.rawPath = "/files/a.wav";
    request.route = RouteKind::Other;
    return request;
}

AccessRequest from(AccessRequest request, std::string_view site, std::string_view mode = "navigate",
                   std::optional<std::string_view> dest = "document") {
    request.fetchSite = site;
    request.fetchMode = mode;
    request.fetchDest = dest;
    return request;
}

TEST(CheckAccess, KeyOrCookieRequiredAndOtherSitesRefused) {
    const std::string withKey = "key=" + key;
    const std::string withOtherKey = "key=" + otherKey;
    const std::string cookie = "quellin_key=" + key;
    const std::string cookieAmongOthers = "a=1; quellin_key=" + key + " ;b=2";
    const std::string wrongCookie = "quellin_key=" + otherKey;
    const std::string keyAndMore = "v=1&" + withKey + "&w=2";
    const std::string otherName = "mykey=" + key;
    const std::string longerCookie = cookie + "0";
    AccessRequest post = page(withKey);
    post.method = MethodClass::Other;

    const Case cases[] = {
        {"nothing", page(), access::Forbidden{}},
        {"page with key", page(withKey), access::KeyAccepted{"/"}},
        {"other parameters kept", page(keyAndMore), access::KeyAccepted{"/?v=1&w=2"}},
        {"wrong key", page(withOtherKey), access::Forbidden{}},
        {"short key", page("key=aaaa"), access::Forbidden{}},
        {"empty key", page("key="), access::Forbidden{}},
        {"key as another name", page(otherName), access::Forbidden{}},
        {"cookie", page({}, {cookie}), access::Granted{}},
        {"cookie among others", page({}, {cookieAmongOthers}), access::Granted{}},
        {"second cookie field", page({}, {"x=1", cookie}), access::Granted{}},
        {"wrong cookie", page({}, {wrongCookie}), access::Forbidden{}},
        {"cookie value with more", page({}, {longerCookie}), access::Forbidden{}},
        {"audio with key: no redirect", audio({}, withKey), access::Granted{}},
        {"audio with cookie", audio({cookie}), access::Granted{}},
        {"audio bare", audio(), access::Forbidden{}},
        {"POST with key is served", post, access::Granted{}},
        {"same-origin audio", from(audio({cookie}), "same-origin", "no-cors", "audio"), access::Granted{}},
        {"none navigation", from(page({}, {cookie}), "none"), access::Granted{}},
        {"cross-site audio with cookie", from(audio({cookie}), "cross-site", "no-cors", "audio"), access::Forbidden{}},
        {"same-site audio with cookie", from(audio({cookie}), "same-site", "no-cors", "audio"), access::Forbidden{}},
        {"cross-site page with cookie", from(page({}, {cookie}), "cross-site"), access::Forbidden{}},
        {"cross-site navigation with key", from(page(withKey), "cross-site"), access::KeyAccepted{"/"}},
        {"same-site navigation with key", from(page(withKey), "SAME-SITE"), access::KeyAccepted{"/"}},
        {"cross-site frame with key", from(page(withKey), "cross-site", "navigate", "iframe"), access::Forbidden{}},
        {"cross-site fetch with key", from(page(withKey), "cross-site", "cors", "empty"), access::Forbidden{}},
        {"cross-site audio with key", from(audio({}, withKey), "cross-site"), access::Forbidden{}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(checkAccess(c.request, key), c.expected) << c.label;
    }
}

TEST(CheckAccess, KeyRedirectKeepsOnlyThePathOfOtherPages) {
    const std::string query = "key=" + key;
    AccessRequest request = page(query);
    request.rawPath = "/favicon.ico";
    EXPECT_EQ(checkAccess(request, key), AccessDecision(access::KeyAccepted{"/favicon.ico"}));
}

TEST(AccessCookie, StrictHttpOnlyForTheWholeServer) {
    EXPECT_EQ(accessCookie(key), "quellin_key=" + key + "; Path=/; Max-Age=34560000; HttpOnly; SameSite=Strict");
}

}  // namespace
}  // namespace quellin::site
