/*
 * Feeds raw paths and queries to routeRequest and turns the decision into a short text that the
 * tables can compare. The path is decoded and cleaned before it is matched; a path that cleaning
 * changes is answered with a redirect rather than served. The query has no say in which route is
 * taken, but a redirect carries it along without its credentials.
 */
#include "site/audio_route.hpp"
#include "site/routing.hpp"

#include <gtest/gtest.h>

namespace quellin::site {
namespace {

// A decision names an asset by its position in this table, so the order here fixes the expected
// "asset 0" and "asset 1".
const page::Asset testAssets[] = {
    {"/assets/chart.umd.js", "text/javascript; charset=utf-8", "chart"},
    {"/assets/fonts/a.woff2", "font/woff2", "font"},
};

std::string describe(const RouteDecision& decision) {
    // One overload for each kind of decision: std::visit does not compile if an alternative of the
    // variant has no overload that takes it.
    struct Describe {
        std::string operator()(const route::BadRequest&) const { return "400"; }
        std::string operator()(const route::Redirect& r) const { return "301 " + r.location; }
        std::string operator()(const route::Page&) const { return "page"; }
        std::string operator()(const route::Records&) const { return "records"; }
        std::string operator()(const route::RecordColumns&) const { return "columns"; }
        std::string operator()(const route::Changes&) const { return "changes"; }
        std::string operator()(const route::Asset& a) const { return "asset " + std::to_string(a.index); }
        std::string operator()(const route::Audio& a) const { return "audio " + a.path; }
        std::string operator()(const route::Notes&) const { return "notes"; }
        std::string operator()(const route::Note& n) const { return "note " + n.filename; }
        std::string operator()(const route::Contacts&) const { return "contacts"; }
        std::string operator()(const route::Selection&) const { return "selection"; }
        std::string operator()(const route::Zip& z) const { return "zip " + z.path; }
        std::string operator()(const route::Play& p) const { return "play " + p.path; }
        std::string operator()(const route::Peaks& p) const { return "peaks " + p.path; }
        std::string operator()(const route::Session&) const { return "session"; }
        std::string operator()(const route::PageData&) const { return "page data"; }
        std::string operator()(const route::NotFound&) const { return "404"; }
    };
    return std::visit(Describe{}, decision);
}

// hasQuery is apart from the query so that a path ending in a bare "?" can be told from one
// without; both have an empty query.
std::string routeOf(std::string_view rawPath, std::string_view query = {}, bool hasQuery = false) {
    return describe(routeRequest({rawPath, query, hasQuery}, testAssets));
}

// Exact routes do not take a trailing slash: /api/records/ falls through to the page. Below
// /files/, /play/, /peaks/ and /assets/ an unknown name is a 404 instead.
TEST(Routing, LongestPrefixOnTheDecodedPath) {
    struct Case {
        std::string_view path;
        std::string_view expected;
    };
    // Matching uses the decoded path, so /api%2Frecords reaches the records. The audio prefixes
    // must also stand unescaped in the raw path: /files%2Fa.wav decodes to /files/a.wav and still
    // gets 404, while an escaped slash after the prefix, as in /files/a%2Fb.wav, is taken.
    // Extensions match in lower case only, and a broken escape or a zero byte gives 400.
    const Case cases[] = {
        {"/", "page"},
        {"/favicon.ico", "page"},
        {"/api/records", "records"},
        {"/api/changes", "changes"},
        {"/api/changes/", "page"},
        {"/api/record-columns", "columns"},
        {"/api/record-columns/x", "page"},
        {"/api/notes", "notes"},
        {"/api/notes/", "page"},
        {"/api/notes/sub/a%20b.wav", "note sub/a b.wav"},
        {"/api/contacts", "contacts"},
        {"/api/selection", "selection"},
        {"/zip/", "page"},
        {"/zip/0123/recordings%202.zip", "zip 0123/recordings 2.zip"},
        {"/api/session", "session"},
        {"/api/page-data", "page data"},
        {"/api/page-data/", "page"},
        {"/api/records/", "page"},
        {"/api/record", "page"},
        {"/API/records", "page"},
        {"/api%2Frecords", "records"},
        {"/%61pi/records", "records"},
        {"/files", "301 /files/"},
        {"/files/", "404"},
        {"/Files/a.wav", "page"},
        {"/files/a.wav", "audio a.wav"},
        {"/files/a.mp3", "audio a.mp3"},
        {"/files/sub/x.wav", "audio sub/x.wav"},
        {"/files/a%20b.wav", "audio a b.wav"},
        {"/files/100%25.wav", "audio 100%.wav"},
        {"/files/a%23b.wav", "audio a#b.wav"},
        {"/files/a%3Fb.mp3", "audio a?b.mp3"},
        {"/files/a%2Fb.wav", "audio a/b.wav"},
        {"/files/a.MP3", "404"},
        {"/files/a.Wav", "404"},
        {"/files/notes.txt", "404"},
        {"/files/a.wav/", "404"},
        {"/files/a.wav.txt", "404"},
        {"/files%2Fa.wav", "404"},
        {"/fil%65s/a.wav", "404"},
        {"/play/a.wav", "play a.wav"},
        {"/play/sub/a%20b.wav", "play sub/a b.wav"},
        {"/play/a.mp3", "play a.mp3"},
        {"/play/notes.txt", "404"},
        {"/play/", "404"},
        {"/play%2Fa.wav", "404"},
        {"/peaks/a.wav", "peaks a.wav"},
        {"/peaks/a.Wav", "404"},
        {"/assets/chart.umd.js", "asset 0"},
        {"/assets/fonts/a.woff2", "asset 1"},
        {"/assets/missing.js", "404"},
        {"/assets/", "404"},
        {"/assets", "page"},
        {"/files/%zz.wav", "400"},
        {"/%00", "400"},
    };
    for (const Case& c : cases) EXPECT_EQ(routeOf(c.path), c.expected) << c.path;
}

TEST(Routing, RedirectsToTheCleanedPathKeepingTheQueryButNoCredential) {
    struct Case {
        std::string_view path;
        std::string_view query;
        bool hasQuery;
        std::string_view expected;
    };
    // The location is the decoded path, cleaned and escaped again. /files/..%2Fother.wav decodes
    // to /files/../other.wav and cleans to /other.wav; %2523 decodes to %23 and is written back as
    // %2523, so the new address still leads to the same name. Credentials are matched by the
    // parameter's whole name: s, t and key go, sx and keys stay. When nothing is left of the
    // query, the "?" goes as well.
    const Case cases[] = {
        {"/files/../other.wav", "", false, "301 /other.wav"},
        {"/files/%2e%2e/other.wav", "", false, "301 /other.wav"},
        {"/files/..%2Fother.wav", "", false, "301 /other.wav"},
        {"//files/a.wav", "x=1", true, "301 /files/a.wav?x=1"},
        {"/files/./a.wav", "", true, "301 /files/a.wav"},
        {"/files", "x=1&y=2", true, "301 /files/?x=1&y=2"},
        {"/a/../b%20c/", "", false, "301 /b%20c/"},
        {"/files/sub/../%2523.wav", "", false, "301 /files/%2523.wav"},
        {"/.", "", false, "301 /"},
        // No credential goes back in Location; the other parameters stay, in order.
        {"/files", "s=abc.1.def&download=1", true, "301 /files/?download=1"},
        {"/files", "key=K&x=1&t=T&s=S&y", true, "301 /files/?x=1&y"},
        {"/a/../", "key=K", true, "301 /"},
        {"/files", "sx=1&keys=2", true, "301 /files/?sx=1&keys=2"},
    };
    for (const Case& c : cases) EXPECT_EQ(routeOf(c.path, c.query, c.hasQuery), c.expected) << c.path;
}

// A broken escape such as %zz gives 400 in the path, but in the query it changes nothing.
TEST(Routing, QueryPlaysNoPart) {
    EXPECT_EQ(routeOf("/api/records", "x=1", true), "records");
    EXPECT_EQ(routeOf("/files/a.wav", "download=1", true), "audio a.wav");
    EXPECT_EQ(routeOf("/", "%zz", true), "page");
}

TEST(AudioRoute, ContentTypeByExtension) {
    EXPECT_EQ(audioContentType("a.mp3"), "audio/mpeg");
    EXPECT_EQ(audioContentType("sub/a.wav"), "audio/wav");
}

}  // namespace
}  // namespace quellin::site
