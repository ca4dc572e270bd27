#include "audio/waveform_peaks.hpp"

#include <algorithm>

namespace quellin::audio {

PeakAccumulator::PeakAccumulator(std::size_t count, std::uint64_t frames, int channels)
    : peaks_(count), touched_(count, false), frames_(frames), channels_(static_cast<std::size_t>(channels)) {}

void PeakAccumulator::add(std::span<const std::int16_t> interleaved) {
    const std::size_t count = peaks_.size();
    if (count == 0 || channels_ == 0) return;
    const std::size_t frames = interleaved.size() / channels_;
    std::size_t i = 0;
    while (i < frames) {
        // Frames past the announced count land in the last stretch.
        const std::uint64_t frame = seen_ + i;
        const std::size_t index = frames_ == 0 ? count - 1
                                               : static_cast<std::size_t>(std::min<std::uint64_t>(
                                                     count - 1, frame * count / frames_));
        // The stretch's last frame: the first frame of the next one, less one.
        const std::uint64_t end = index + 1 >= count ? UINT64_MAX : ((index + 1) * frames_ + count - 1) / count;
        const std::size_t run = static_cast<std::size_t>(std::min<std::uint64_t>(frames - i, end - frame));
        std::int16_t low = touched_[index] ? peaks_[index].low : INT16_MAX;
        std::int16_t high = touched_[index] ? peaks_[index].high : INT16_MIN;
        for (const std::int16_t s : interleaved.subspan(i * channels_, run * channels_)) {
            low = std::min(low, s);
            high = std::max(high, s);
        }
        peaks_[index] = {low, high};
        touched_[index] = true;
        i += std::max<std::size_t>(run, 1);
    }
    seen_ += frames;
}

Result<Waveform> computeWaveform(platform::AudioDecoder& decoder, std::size_t count) {
    const auto& shape = decoder.shape();
    PeakAccumulator peaks(count, shape.frames, shape.channels);
    std::vector<std::int16_t> buffer(8192 * static_cast<std::size_t>(shape.channels));
    if (auto sought = decoder.seek(0); !sought) return std::unexpected(sought.error());
    for (;;) {
        auto got = decoder.read(buffer);
        if (!got) return std::unexpected(got.error());
        if (*got == 0) break;
        peaks.add(std::span(buffer).first(*got * static_cast<std::size_t>(shape.channels)));
    }
    return Waveform{shape.sampleRate, peaks.framesSeen(), peaks.take()};
}

std::string waveformJson(const Waveform& waveform) {
    std::string json = "{\"rate\":" + std::to_string(waveform.sampleRate) +
                       ",\"frames\":" + std::to_string(waveform.frames) + ",\"peaks\":[";
    json.reserve(json.size() + waveform.peaks.size() * 12 + 2);
    bool first = true;
    for (const Peak& peak : waveform.peaks) {
        if (!first) json += ',';
        first = false;
        json += std::to_string(peak.low);
        json += ',';
        json += std::to_string(peak.high);
    }
    json += "]}";
    return json;
}

}  // namespace quellin::audio
