/*
 * Serves a recording as WAV decoded on the fly, and its waveform as JSON. Both handlers open the
 * file through `openRecordingFile`, which settles the 404 and 403 answers, then decode by the name
 * it found; a decoder that cannot be opened becomes a 415. Playback hands the connection a
 * `ConvertedBody` to pull pieces from, while waveforms are computed in full and shared between
 * requests through one cache.
 */
#include "site/converted_file_handler.hpp"

#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "audio/converted_wav.hpp"
#include "audio/recording_decoder.hpp"
#include "audio/waveform_cache.hpp"
#include "audio/waveform_peaks.hpp"
#include "platform/readable_file.hpp"
#include "site/static_file_handler.hpp"

namespace quellin::site {
namespace {

constexpr std::size_t waveformPeaks = 1000;

// The decoder behind a response; the connection asks it for each piece in turn.
class ConvertedBody final : public http::GeneratedBody {
public:
    explicit ConvertedBody(audio::ConvertedReader reader) : reader_(std::move(reader)) {}
    std::size_t readAt(std::int64_t offset, char* into, std::size_t length) override {
        auto got = reader_.readAt(static_cast<std::uint64_t>(offset), std::span<char>(into, length));
        // A decoding error partway reads as 0 bytes, since the return value is only a count.
        return got ? *got : 0;
    }
    std::int64_t size() const { return static_cast<std::int64_t>(reader_.layout().totalBytes()); }

private:
    audio::ConvertedReader reader_;
};

audio::WaveformCache& waveforms() {
    static audio::WaveformCache cache(256);
    return cache;
}

// The same checks as the file route, but a folder is no recording here.
std::expected<OpenedFile, http::Response> openRecordingFile(std::string_view pathBelowFolder, const RecordsSnapshot& listed) {
    auto opened = openBelowFolder(pathBelowFolder, listed);
    if (!opened) return opened;
    if (opened->file.kind() == platform::FileKind::Directory) return std::unexpected(http::notFound());
    // Whatever is neither a folder nor a regular file, such as a pipe, is refused with 403.
    if (opened->file.kind() != platform::FileKind::Regular) return std::unexpected(http::forbidden());
    return opened;
}

}  // namespace

http::Response serveConvertedFile(std::string_view pathBelowFolder, const RecordsSnapshot& listed,
                                  const http::FileRequest& request) {
    auto opened = openRecordingFile(pathBelowFolder, listed);
    if (!opened) return std::move(opened.error());
    auto recording = audio::openRecording(opened->name);
    if (!recording) return http::plainText(415, "415 " + recording.error().message + "\n");
    auto body = std::make_shared<ConvertedBody>(audio::ConvertedReader(std::move(recording->decoder)));
    // The length is that of the converted WAV, not of the recording, while the time is the
    // recording's own.
    const http::FileFacts facts{body->size(), opened->file.modifiedSeconds(), "audio/wav"};
    http::Response response = planServedFile(request, facts);
    if (carriesFileBytes(response)) response.generated = std::move(body);
    return response;
}

http::Response serveWaveform(std::string_view pathBelowFolder, const RecordsSnapshot& listed) {
    auto opened = openRecordingFile(pathBelowFolder, listed);
    if (!opened) return std::move(opened.error());
    // Size and modification time are part of the look-up, so a recording whose state has changed
    // gets a new waveform.
    const audio::FileState state{static_cast<std::uint64_t>(opened->file.size()),
                                 opened->file.modifiedSeconds(), 0};
    auto json = waveforms().find(opened->name, state);
    if (!json) {
        // `hardware_concurrency` may return 0 when the count is unknown: 0 gives 1 thread, 8 gives
        // 2.
        const unsigned cores = std::max(1U, std::min(2U, std::thread::hardware_concurrency()));
        auto waveform = audio::computeRecordingWaveform(opened->name, waveformPeaks, cores);
        if (!waveform) return http::plainText(415, "415 " + waveform.error().message + "\n");
        json = std::make_shared<const std::string>(audio::waveformJson(*waveform));
        waveforms().store(opened->name, state, json);
    }
    http::Response response;
    response.add("Content-Type", "application/json; charset=utf-8");
    response.add("Cache-Control", "no-cache");
    response.body.emplace_back(std::string_view(*json));
    // The body is only a view of the JSON, so the response must own a share of it until sent, even
    // if the cache lets go.
    response.keepAlive = json;
    return response;
}

}  // namespace quellin::site
