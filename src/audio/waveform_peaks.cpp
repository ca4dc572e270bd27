/*
 * Reduces decoded audio to a low and a high sample per stretch and writes them as JSON. Blocks
 * from a decoder go through PeakAccumulator::add, which maps each frame's absolute position to a
 * stretch. computeWaveform does this with one decoder; computeRecordingWaveform splits the frames
 * into parts, decodes them on several threads into separate accumulators, and merges those in
 * order once all threads are joined.
 */
#include "audio/waveform_peaks.hpp"

#include <algorithm>
#include <thread>

#include "audio/recording_decoder.hpp"

namespace quellin::audio {

// seen_ is an absolute frame position and therefore starts at firstFrame, not 0; framesSeen
// subtracts it again to give the frames of this part alone.
PeakAccumulator::PeakAccumulator(std::size_t count, std::uint64_t frames, int channels, std::uint64_t firstFrame)
    : peaks_(count),
      touched_(count, false),
      frames_(frames),
      channels_(static_cast<std::size_t>(channels)),
      first_(firstFrame),
      seen_(firstFrame) {}

void PeakAccumulator::merge(const PeakAccumulator& other) {
    for (std::size_t i = 0; i < peaks_.size() && i < other.peaks_.size(); ++i) {
        // An untouched stretch still holds 0 and 0, which are not samples: merging them would turn
        // a low of 100 into 0. A stretch that straddles two parts is touched in both and takes the
        // wider range.
        if (!other.touched_[i]) continue;
        if (!touched_[i]) {
            peaks_[i] = other.peaks_[i];
        } else {
            peaks_[i].low = std::min(peaks_[i].low, other.peaks_[i].low);
            peaks_[i].high = std::max(peaks_[i].high, other.peaks_[i].high);
        }
        touched_[i] = true;
    }
    // Adding the other part's length makes framesSeen the total over both.
    seen_ += other.framesSeen();
}

void PeakAccumulator::add(std::span<const std::int16_t> interleaved) {
    const std::size_t count = peaks_.size();
    if (count == 0 || channels_ == 0) return;
    const std::size_t frames = interleaved.size() / channels_;
    std::size_t i = 0;
    while (i < frames) {
        // Frames past the announced count land in the last stretch.
        const std::uint64_t frame = seen_ + i;
        // Stretches are proportional: with 10 frames and 4 stretches, frame 3 falls in 3 * 4 / 10
        // = 1. Without an announced count everything goes to the last stretch.
        const std::size_t index = frames_ == 0 ? count - 1
                                               : static_cast<std::size_t>(std::min<std::uint64_t>(
                                                     count - 1, frame * count / frames_));
        // The stretch's last frame: the first frame of the next one, less one.
        const std::uint64_t end = index + 1 >= count ? UINT64_MAX : ((index + 1) * frames_ + count - 1) / count;
        // Handles all frames of one stretch in one go, up to but not including end. In the example
        // above stretch 1 has end (2 * 10 + 3) / 4 = 5, so from frame 3 the run is 2 frames.
        const std::size_t run = static_cast<std::size_t>(std::min<std::uint64_t>(frames - i, end - frame));
        // Opposite extremes let the first sample set both bounds; a touched stretch goes on from
        // what earlier blocks left.
        std::int16_t low = touched_[index] ? peaks_[index].low : INT16_MAX;
        std::int16_t high = touched_[index] ? peaks_[index].high : INT16_MIN;
        for (const std::int16_t s : interleaved.subspan(i * channels_, run * channels_)) {
            low = std::min(low, s);
            high = std::max(high, s);
        }
        peaks_[index] = {low, high};
        touched_[index] = true;
        // Stepping by at least one frame guarantees that the loop ends.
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
        // read counts frames, while the buffer holds one sample per channel for each, hence the
        // product.
        peaks.add(std::span(buffer).first(*got * static_cast<std::size_t>(shape.channels)));
    }
    return Waveform{shape.sampleRate, peaks.framesSeen(), peaks.take()};
}

namespace {

// Decodes frames [from, to) (to the end for the last part) into `peaks`.
Result<void> decodePart(platform::AudioDecoder& decoder, std::uint64_t from, std::uint64_t to, bool last,
                        PeakAccumulator& peaks) {
    const auto channels = static_cast<std::size_t>(decoder.shape().channels);
    std::vector<std::int16_t> buffer(8192 * channels);
    if (auto sought = decoder.seek(from); !sought) return sought;
    // The last part ignores `to` and reads until the decoder gives nothing, so audio beyond the
    // announced count is still taken in. The others shorten their final read to stop exactly at
    // `to`, or the next part's frames would be counted twice.
    for (std::uint64_t at = from; last || at < to;) {
        std::span<std::int16_t> into(buffer);
        if (!last) into = into.first(static_cast<std::size_t>(std::min<std::uint64_t>(8192, to - at)) * channels);
        auto got = decoder.read(into);
        if (!got) return std::unexpected(got.error());
        if (*got == 0) break;
        peaks.add(std::span(buffer).first(*got * channels));
        at += *got;
    }
    return {};
}

}  // namespace

Result<Waveform> computeRecordingWaveform(const std::string& path, std::size_t count, unsigned parts) {
    auto first = openRecording(path);
    if (!first) return std::unexpected(first.error());
    const auto shape = first->decoder.shape();
    // Short recordings are not worth a thread.
    if (first->format.container == Container::Mpeg || shape.frames < 8000ULL * parts) parts = 1;
    parts = std::max(parts, 1U);

    std::vector<PeakAccumulator> accumulators;
    std::vector<std::uint64_t> starts;
    // parts + 1 bounds, so that each part ends where the next starts: 100000 frames in 3 parts
    // give 0, 33333, 66666 and 100000.
    for (unsigned i = 0; i <= parts; ++i) starts.push_back(shape.frames * i / parts);
    // All parts share the full count and frame total, so their stretch indexes agree for merging.
    // The vector is complete before a thread starts, as growing it later would move elements in
    // use.
    for (unsigned i = 0; i < parts; ++i) accumulators.emplace_back(count, shape.frames, shape.channels, starts[i]);
    std::vector<Result<void>> outcomes(parts);
    std::vector<std::thread> threads;
    // Part 0 runs on the calling thread with the decoder already open. Each thread writes only its
    // own slot of outcomes and accumulators, so no lock is needed.
    for (unsigned i = 1; i < parts; ++i) {
        threads.emplace_back([&, i] {
            auto opened = openRecording(path);
            if (!opened) {
                outcomes[i] = std::unexpected(opened.error());
                return;
            }
            outcomes[i] = decodePart(opened->decoder, starts[i], starts[i + 1], i + 1 == parts, accumulators[i]);
        });
    }
    outcomes[0] = decodePart(first->decoder, 0, starts[1], parts == 1, accumulators[0]);
    // Joining comes before any return: the threads refer to locals of this function, and
    // destroying a joinable thread terminates the program.
    for (auto& thread : threads) thread.join();
    for (unsigned i = 0; i < parts; ++i) {
        if (!outcomes[i]) return std::unexpected(outcomes[i].error());
        if (i > 0) accumulators[0].merge(accumulators[i]);
    }
    return Waveform{shape.sampleRate, accumulators[0].framesSeen(), accumulators[0].take()};
}

std::string waveformJson(const Waveform& waveform) {
    std::string json = "{\"rate\":" + std::to_string(waveform.sampleRate) +
                       ",\"frames\":" + std::to_string(waveform.frames) + ",\"peaks\":[";
    // The 12 characters per peak are only an estimate; the string grows if they do not suffice.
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
