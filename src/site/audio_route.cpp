/*
 * Filters request paths down to recording names and picks the content type from the extension.
 */
#include "site/audio_route.hpp"
#include "catalogue/recording_name.hpp"

namespace quellin::site {

std::optional<std::string_view> audioFilePath(std::string_view decodedPath, std::string_view rawPath) {
    if (!decodedPath.starts_with(audioPrefix) || !rawPath.starts_with(audioPrefix)) return std::nullopt;
    // A view into `decodedPath`, so the caller must keep that text alive.
    std::string_view remaining = decodedPath.substr(audioPrefix.size());
    if (!isRecordingName(remaining)) return std::nullopt;
    return remaining;
}

std::string_view audioContentType(std::string_view path) {
    return path.ends_with(".mp3") ? "audio/mpeg" : "audio/wav";
}

}  // namespace quellin::site
