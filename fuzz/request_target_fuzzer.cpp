// A request-target as the connection hands it over: target parsing,
// percent-decoding, path cleaning, prefix routing, the audio route and the
// static file handler, run in a scratch folder with a file just outside it.
// Whatever the target, a file that is served lies inside the folder, and a
// redirect leads to a path that routes without another redirect.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include <boost/beast/http/message.hpp>

#include "fuzz_checks.hpp"
#include "http/path_cleaning.hpp"
#include "http/percent_encoding.hpp"
#include "http/request_target.hpp"
#include "site/audio_route.hpp"
#include "site/request_handler.hpp"
#include "site/routing.hpp"
#include "site/session_token.hpp"

namespace {

namespace fs = std::filesystem;
namespace beast = boost::beast;

// Used both for the site and for the Host field of the request, so that the two agree.
constexpr std::uint16_t port = 4321;
const quellin::page::Asset fakeAssets[] = {{"/assets/app.js", "text/javascript", "void 0;"}};

fs::path scratch;
// Files are known by device and inode, so the check does not depend on how a path is spelled. The
// set is filled once, before the first input.
std::set<std::pair<dev_t, ino_t>> servable;  // every regular file inside the folder

// Registered with atexit, so it runs on a normal exit; a failed check aborts and leaves the folder
// in place. The error code overload keeps a failed removal from throwing during exit.
void removeScratch() {
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
}

void writeFile(const fs::path& path) {
    fs::create_directories(path.parent_path());
    // Each file gets the same content, so what was served cannot be told from the bytes, only from
    // the file's identity.
    std::ofstream(path) << "2024/07/25 22:00:00|Info|Card:2\n";
}

quellin::site::Site makeSite() {
    quellin::site::Site site;
    site.records = std::make_shared<quellin::site::CurrentRecords>(std::vector<quellin::Record>{}, "", 1);
    site.assets = fakeAssets;
    site.port = port;
    site.accessKey = std::string(64, 'f');
    return site;
}

bool isRedirectSafe(std::string_view location) {
    // Never to another host ("//host", "/\host") or scheme ("name:...").
    if (location.starts_with("//") || location.starts_with("/\\")) return false;
    std::size_t firstSlash = location.find_first_of("/?");
    std::size_t colon = location.find(':');
    // A colon is harmless once a "/" or "?" has come before it: "/a:b" passes. In "name:x" there
    // is neither, firstSlash is npos, and the location is refused.
    return colon == std::string_view::npos || colon > firstSlash;
}

void checkRouting(std::string_view target, const std::string& detail) {
    namespace http = quellin::http;
    namespace site = quellin::site;
    auto parsed = http::parseRequestTarget(target);
    if (!parsed || parsed->form == http::TargetForm::Asterisk) return;
    FUZZ_CHECK(parsed->path.starts_with('/'), detail);

    auto decision = site::routeRequest({parsed->path, parsed->query, parsed->hasQuery}, fakeAssets);
    auto decoded = http::percentDecode(parsed->path);
    // Exactly one of the two must hold: a path that does not decode is answered as a bad request,
    // and one that decodes is not.
    FUZZ_CHECK(decoded.has_value() != std::holds_alternative<site::route::BadRequest>(decision), detail);

    if (auto* redirect = std::get_if<site::route::Redirect>(&decision)) {
        std::string_view location = redirect->location;
        FUZZ_CHECK(location.starts_with('/') && isRedirectSafe(location), detail + " -> " + redirect->location);
        std::string_view locationPath = location.substr(0, location.find('?'));
        auto again = http::percentDecode(locationPath);
        // The location must already be in its cleaned form, so cleaning its decoded path changes
        // nothing.
        FUZZ_CHECK(again && http::cleanPath(*again) == *again, detail + " -> " + redirect->location);
        // Following redirects ends quickly: "/files/." goes to "/files", and
        // that to "/files/".
        std::string next(locationPath);
        // For "/files/." the location is "/files". The first pass finds the redirect to "/files/",
        // the second finds none and returns. A chain that still redirects on the second pass
        // reaches the failure below.
        for (int hop = 0; hop < 2; ++hop) {
            auto decision = site::routeRequest({next, "", false}, fakeAssets);
            auto* further = std::get_if<site::route::Redirect>(&decision);
            if (!further) return;
            next = further->location;
        }
        FUZZ_CHECK(false, detail + ": redirect chain through " + next);
    }
    if (auto* audio = std::get_if<site::route::Audio>(&decision)) {
        FUZZ_CHECK(parsed->path.starts_with(site::audioPrefix), detail);
        // The endings are matched in lower case only, so a path ending in ".MP3" must not come out
        // as an audio route.
        FUZZ_CHECK(audio->path.ends_with(".wav") || audio->path.ends_with(".mp3"), detail);
        // C file calls stop at a NUL byte, so a name such as "x", NUL, ".wav" would pass the test
        // of its ending and yet open "x".
        FUZZ_CHECK(audio->path.find('\0') == std::string::npos, detail);
        // The name the file handler opens: relative, and without an element
        // that could climb or restart at the root.
        std::string opened = http::cleanPath("/" + audio->path).substr(1);
        FUZZ_CHECK(!opened.empty() && !opened.starts_with('/'), detail + " opens " + opened);
        for (const auto& element : fs::path(opened)) {
            // An empty element would come from a trailing slash, which names a folder and not a
            // recording.
            FUZZ_CHECK(element != ".." && element != "." && !element.empty(), detail + " opens " + opened);
        }
    }
}

// The site made here has no notes database, so the notes and contacts routes
// answer 503 with the reason.
bool isNotesRoute(std::string_view target) {
    namespace site = quellin::site;
    // Routes the target again to learn which kind of route answered. A target that does not parse
    // is no notes route, so a 503 for it fails the check.
    auto parsed = quellin::http::parseRequestTarget(target);
    if (!parsed) return false;
    auto decision = site::routeRequest({parsed->path, parsed->query, parsed->hasQuery}, fakeAssets);
    return std::holds_alternative<site::route::Notes>(decision) || std::holds_alternative<site::route::Note>(decision) ||
           std::holds_alternative<site::route::Contacts>(decision);
}

void checkResponse(std::string_view target, const std::string& detail) {
    // The site, like the token below, is made on the first input and reused, so it must not depend
    // on any single input.
    static const quellin::site::Site site = makeSite();
    beast::http::request_header<> request;
    request.method(beast::http::verb::get);
    request.target(target);
    request.version(11);
    request.set(beast::http::field::host, "127.0.0.1:" + std::to_string(port));
    // Past the access check to the routes.
    static const std::string token = *quellin::site::sessionToken(std::string(32, '0'), site.accessKey);
    request.set(beast::http::field::authorization, "Bearer " + token);
    quellin::http::Response response = quellin::site::handleRequest(site, request);

    static const std::set<int> expected = {200, 301, 400, 403, 404, 405, 415, 500};
    FUZZ_CHECK(expected.contains(response.status) || (response.status == 503 && isNotesRoute(target)),
               detail + " status " + std::to_string(response.status));
    // Checks the Location field that is really sent, while checkRouting looks only at the router's
    // decision.
    if (response.status == 301) {
        const std::string* location = response.find("Location");
        FUZZ_CHECK(location && isRedirectSafe(*location), detail);
    }
    if (response.file) {
        struct stat info {};
        // Asks the open handle, not a path, so the file examined is the very one whose bytes would
        // be sent.
        FUZZ_CHECK(::fstat(static_cast<int>(response.file->handle()), &info) == 0, detail);
        FUZZ_CHECK(servable.contains({info.st_dev, info.st_ino}), detail + ": served a file outside the folder");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/quellin-fuzz-XXXXXX";
    // mkdtemp fills in the X characters of the array itself, which is why the pattern is a
    // writable array and is read only afterwards.
    if (::mkdtemp(pattern) == nullptr) std::abort();
    scratch = pattern;
    std::atexit(removeScratch);
    // Two files a climbing target could reach, such as "../outside.wav" from the root. They lie
    // beside the root and so never enter the servable set.
    writeFile(scratch / "outside.wav");
    writeFile(scratch / "files" / "outside.wav");
    const fs::path root = scratch / "root";
    // The names cover characters that need percent-encoding in a target (space, "%", "?", "#"),
    // nested folders, a folder whose own name ends in ".wav", an upper-case ending and a file that
    // is no recording.
    for (const char* name : {"a.wav", "b.mp3", "a b.wav", "100%.wav", "q?.wav", "h#.wav", "sub/x.wav",
                             "sub/deeper/y.mp3", "files/z.wav", "folder.wav/inner.wav", "a.MP3", "notes.txt"}) {
        writeFile(root / name);
    }
    // Runs after all files are written, and over the root only, since a file missing from the set
    // would count as served from outside.
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        struct stat info {};
        if (entry.is_regular_file() && ::stat(entry.path().c_str(), &info) == 0) servable.insert({info.st_dev, info.st_ino});
    }
    // The handler opens relative names, so the root has to be the current folder before the first
    // input. The scratch path is absolute, so its removal at exit still works.
    if (::chdir(root.c_str()) != 0) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view target(reinterpret_cast<const char*>(data), size);
    const std::string detail = quellin::fuzz::printable(target);
    // The routing decision is checked first, so a bad path is reported before the handler opens
    // any file for it.
    checkRouting(target, detail);
    checkResponse(target, detail);
    return 0;
}
