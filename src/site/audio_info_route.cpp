/*
 * Answers with JSON about the audio of one listed recording. The listed name is mapped to the
 * file's real name, which must have a record in the snapshot before the file is opened and its
 * format read.
 */
#include "site/audio_info_route.hpp"

#include "site/recording_audio.hpp"
#include "site/recording_audio_json.hpp"
#include "site/static_file_handler.hpp"

namespace quellin::site {

http::Response audioInfoResponse(std::string_view listedName, const RecordsSnapshot& listed) {
    // A name that is not valid UTF-8 is listed in another form than the file's.
    const RealNames& realNames = listed.realNames();
    const auto real = realNames.find(std::string(listedName));
    const std::string_view fileName = real != realNames.end() ? std::string_view(real->second) : listedName;
    const auto position = listed.positionOf(fileName);
    if (!position) return http::notFound();
    auto opened = openBelowFolder(fileName, listed);
    // The error is already the response to send.
    if (!opened) return std::move(opened.error());
    if (opened->file.kind() != platform::FileKind::Regular) return http::notFound();

    const auto format = audioFormatOf(*opened, listed.records()[*position]);
    // The decoder is asked only when the format is known and browsers do not play it as it is; an
    // unknown format still gets an answer, with `decodes` false.
    const bool decodes = format && !audio::browserPlaysAsIs(*format) && decoderTakes(*opened);
    http::Response response;
    response.add("Content-Type", "application/json; charset=utf-8");
    response.add("Cache-Control", "no-cache");
    // Carries the listed name, not the real one, which may not be valid UTF-8.
    response.body.emplace_back(recordingAudioJson(listedName, format, decodes));
    return response;
}

}  // namespace quellin::site
