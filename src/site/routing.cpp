/*
 * Decides from the path alone which route answers a request, without touching files or site state.
 * The path is percent-decoded and cleaned first, and one that cleaning alters is redirected, so
 * the tests below see only clean paths. Those tests run top to bottom and the first match wins; a
 * path nothing takes becomes the page.
 */
#include "site/routing.hpp"

#include "http/path_cleaning.hpp"
#include "http/percent_encoding.hpp"
#include "site/audio_route.hpp"
#include "site/converted_file_handler.hpp"
#include "site/redirect_location.hpp"

namespace quellin::site {
namespace {

constexpr std::string_view assetPrefix = "/assets/";
constexpr std::string_view notesPrefix = "/api/notes/";
constexpr std::string_view zipPrefix = "/zip/";

// Encodes the decoded path again for Location and puts the query back as it was written: "/files"
// with query "a=1" becomes "/files/?a=1", while a lone "?" is dropped. Credentials are removed
// last, from the joined text.
route::Redirect redirectTo(std::string_view decodedPath, const PathAndQuery& request) {
    std::string location = http::percentEncodePath(decodedPath);
    if (request.hasQuery && !request.rawQuery.empty()) {
        location += '?';
        location += request.rawQuery;
    }
    return {withoutCredentials(location)};
}

}  // namespace

RouteDecision routeRequest(const PathAndQuery& request, std::span<const page::Asset> assets) {
    auto decoded = http::percentDecode(request.rawPath);
    if (!decoded) return route::BadRequest{};

    std::string cleaned = http::cleanPath(*decoded);
    if (cleaned != *decoded) return redirectTo(cleaned, request);

    const std::string& path = *decoded;
    if (path == "/api/records") return route::Records{};
    if (path == "/api/changes") return route::Changes{};
    if (path == "/api/record-columns") return route::RecordColumns{};
    if (path == "/api/session") return route::Session{};
    if (path == "/api/page-data") return route::PageData{};
    if (path == "/api/notes") return route::Notes{};
    // The size test leaves "/api/notes/" with nothing after it out of this route, since it names
    // no note.
    if (path.starts_with(notesPrefix) && path.size() > notesPrefix.size())
        return route::Note{path.substr(notesPrefix.size())};
    if (path == "/api/contacts") return route::Contacts{};
    if (path == "/api/selection") return route::Selection{};
    if (path.starts_with(zipPrefix) && path.size() > zipPrefix.size()) return route::Zip{path.substr(zipPrefix.size())};
    if (path == "/files") return redirectTo("/files/", request);
    if (path.starts_with(audioPrefix)) {
        auto file = audioFilePath(path, request.rawPath);
        if (!file) return route::NotFound{};
        return route::Audio{std::string(*file)};
    }
    for (const std::string_view prefix : {playPrefix, peaksPrefix}) {
        if (!path.starts_with(prefix)) continue;
        // The names the file route takes, under this prefix.
        const std::string asFiles = std::string(audioPrefix) + path.substr(prefix.size());
        // The decoded path can match while the raw one does not, as with "/pl%61y/x". Cutting the
        // raw path by the prefix's length would then split it in the wrong place, so such a
        // request is not found.
        if (!request.rawPath.starts_with(prefix)) return route::NotFound{};
        const std::string rawAsFiles = std::string(audioPrefix) + std::string(request.rawPath.substr(prefix.size()));
        auto file = audioFilePath(asFiles, rawAsFiles);
        if (!file) return route::NotFound{};
        if (prefix == playPrefix) return route::Play{std::string(*file)};
        return route::Peaks{std::string(*file)};
    }
    if (path.starts_with(assetPrefix)) {
        // The decision carries the position in `assets`, so the caller must look it up in the same
        // table. An unknown asset is not found and does not fall through to the page.
        for (std::size_t i = 0; i < assets.size(); ++i) {
            if (assets[i].path == path) return route::Asset{i};
        }
        return route::NotFound{};
    }
    return route::Page{};
}

}  // namespace quellin::site
