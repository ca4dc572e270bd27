#include "site/static_file_handler.hpp"

#include <random>
#include <string>

#include "http/path_cleaning.hpp"
#include "http/percent_encoding.hpp"
#include "platform/readable_file.hpp"
#include "site/audio_route.hpp"

namespace quellin::site {
namespace {

std::string randomBoundary() {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    static constexpr char digits[] = "0123456789abcdef";
    std::string boundary;
    for (int word = 0; word < 2; ++word) {
        std::uint64_t bits = generator();
        for (int i = 0; i < 16; ++i, bits >>= 4) boundary += digits[bits & 0xF];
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

http::Response serveStaticFile(std::string_view pathBelowFolder, const http::FileRequest& request, std::string_view rawQuery) {
    std::string rooted(1, '/');
    rooted += pathBelowFolder;
    std::string name = http::cleanPath(rooted);
    auto opened = platform::ReadableFile::open(std::string_view(name).substr(1));
    if (!opened) {
        switch (opened.error().kind) {
            case platform::OpenFailure::NotFound:
                return http::notFound();
            case platform::OpenFailure::Forbidden:
                return http::plainText(403, "403 Forbidden\n");
            case platform::OpenFailure::Other:
                return http::plainText(500, "500 Internal Server Error\n");
        }
    }
    platform::ReadableFile& file = *opened;
    if (file.kind() == platform::FileKind::Directory) return redirectToFolder(name, rawQuery);
    // Devices, pipes and sockets are not recordings, whatever their name.
    if (file.kind() != platform::FileKind::Regular) return http::plainText(403, "403 Forbidden\n");

    http::FileFacts facts{file.size(), file.modifiedSeconds(), audioContentType(name)};
    http::Response response = http::planFileResponse(request, facts, randomBoundary());
    for (const http::BodyPiece& piece : response.body) {
        if (std::holds_alternative<http::FileSegment>(piece)) {
            response.file = std::move(file);
            break;
        }
    }
    return response;
}

}  // namespace quellin::site
