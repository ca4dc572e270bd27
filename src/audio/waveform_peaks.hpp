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
    PeakAccumulator(std::size_t count, std::uint64_t frames, int channels);
    void add(std::span<const std::int16_t> interleaved);
    std::uint64_t framesSeen() const { return seen_; }
    std::vector<Peak> take() { return std::move(peaks_); }

private:
    std::vector<Peak> peaks_;
    std::vector<bool> touched_;
    std::uint64_t frames_;
    std::size_t channels_;
    std::uint64_t seen_ = 0;
};

Result<Waveform> computeWaveform(platform::AudioDecoder& decoder, std::size_t count);

// {"rate":8000,"frames":480000,"peaks":[low,high,low,high,...]}
std::string waveformJson(const Waveform& waveform);

}  // namespace quellin::audio
