#include "site/static_file_handler.hpp"

#include <algorithm>
#include <random>
#include <string>

#include "http/path_cleaning.hpp"
#include "http/percent_encoding.hpp"
#include "platform/file_location.hpp"
#include "platform/readable_file.hpp"
#include "site/audio_route.hpp"
#include "text/hex.hpp"

namespace quellin::site {
namespace {

// Unguessable, so no file's bytes can end a part early.
std::string randomBoundary() {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::string boundary;
    for (int word = 0; word < 2; ++word) {
        std::uint64_t bits = generator();
        for (int i = 0; i < 16; ++i, bits >>= 4) boundary += hexDigit(bits);
    }
    return boundary;
}

// A relative reference to the folder itself: its last name with "/" added.
// A name with ":" gets "./" in front so it cannot read as a URI scheme.
http::Response redirectToFolder(std::string_view cleanedName, std::string_view rawQuery) {
    std::string_view last = cleanedName.substr(cleanedName.rfind('/') + 1);
    std::string location;
    if (last.find(':') != std::string_view::npos) location = "./";
    location += http::percentEncodePath(last);
    location += '/';
    if (!rawQuery.empty()) {
        location += '?';
        location += rawQuery;
    }
    http::Response response;
    response.status = 301;
    response.add("Location", std::move(location));
    return response;
}

}  // namespace

http::Response planServedFile(const http::FileRequest& request, const http::FileFacts& facts) {
    return http::planFileResponse(request, facts, randomBoundary());
}

bool carriesFileBytes(const http::Response& response) {
    return std::ranges::any_of(response.body,
                               [](const http::BodyPiece& piece) { return std::holds_alternative<http::FileSegment>(piece); });
}

http::Response answerToUnopenedFile(const Error& error) {
    if (error.code == std::errc::no_such_file_or_directory) return http::notFound();
    if (error.code == std::errc::permission_denied) return http::forbidden();
    return http::plainText(500, "500 Internal Server Error\n");
}

std::expected<OpenedFile, http::Response> openBelowFolder(std::string_view pathBelowFolder, const RecordsSnapshot& listed) {
    std::string rooted(1, '/');
    rooted += pathBelowFolder;
    std::string name = http::cleanPath(rooted).substr(1);
    auto opened = platform::ReadableFile::open(name);
    if (!opened) return std::unexpected(answerToUnopenedFile(opened.error()));
    // Asked before the file's kind, so that a link out of the folder does not
    // tell a folder or a device from a missing file. When the system cannot
    // say where the file lies, it counts as outside.
    const auto inside = platform::liesInWorkingFolder(*opened, name);
    if ((!inside || !*inside) && !listed.positionOf(name)) return std::unexpected(http::notFound());
    return OpenedFile{std::move(name), std::move(*opened)};
}

http::Response serveStaticFile(std::string_view pathBelowFolder, const RecordsSnapshot& listed,
                               const http::FileRequest& request, std::string_view rawQuery) {
    auto opened = openBelowFolder(pathBelowFolder, listed);
    if (!opened) return std::move(opened.error());
    platform::ReadableFile& file = opened->file;
    const std::string& name = opened->name;
    if (file.kind() == platform::FileKind::Directory) return redirectToFolder(name, rawQuery);
    // Devices, pipes and sockets are not recordings, whatever their name.
    if (file.kind() != platform::FileKind::Regular) return http::forbidden();

    http::FileFacts facts{file.size(), file.modifiedSeconds(), audioContentType(name)};
    http::Response response = planServedFile(request, facts);
    if (carriesFileBytes(response)) response.file = std::move(file);
    return response;
}

}  // namespace quellin::site
