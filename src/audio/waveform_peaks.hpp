#pragma once
// The call's loudness over time: the lowest and highest sample of each of N
// equal stretches of the decoded audio (all channels together), in one
// streaming pass over a small buffer.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "platform/audio_decoder.hpp"

namespace quellin::audio {

struct Peak {
    std::int16_t low = 0;
    std::int16_t high = 0;
};

struct Waveform {
    int sampleRate = 0;
    std::uint64_t frames = 0;  // frames actually decoded
    std::vector<Peak> peaks;   // one per stretch; stretches past the decoded audio stay 0
};

// Gathers peaks from decoded blocks that arrive in order, against the
// decoder's frame count.
class PeakAccumulator {
public:
    // Blocks start at `firstFrame`: a part of the audio that another
    // accumulator's part continues.
    PeakAccumulator(std::size_t count, std::uint64_t frames, int channels, std::uint64_t firstFrame = 0);
    void add(std::span<const std::int16_t> interleaved);
    // Takes in the stretches another part touched.
    void merge(const PeakAccumulator& other);
    std::uint64_t framesSeen() const { return seen_ - first_; }
    std::vector<Peak> take() { return std::move(peaks_); }

private:
    std::vector<Peak> peaks_;
    std::vector<bool> touched_;
    std::uint64_t frames_;
    std::size_t channels_;
    std::uint64_t first_;
    std::uint64_t seen_;
};

Result<Waveform> computeWaveform(platform::AudioDecoder& decoder, std::size_t count);

// The same for a recording file, decoded in `parts` stretches side by side,
// each by a decoder of its own on a thread of its own (a one-hour GSM call
// takes about a second of one core). MPEG files, whose frame count is only
// known once decoded, take one part.
Result<Waveform> computeRecordingWaveform(const std::string& path, std::size_t count, unsigned parts);

// {"rate":8000,"frames":480000,"peaks":[low,high,low,high,...]}
std::string waveformJson(const Waveform& waveform);

}  // namespace quellin::audio
