#pragma once
// The 16-bit PCM WAV that a recording in a coding browsers do not play
// becomes: a 44-byte header and the decoded frames. Its length follows from
// the decoder's frame count before anything is decoded, so it is served as
// a file of known size whose byte ranges are decoded on demand.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "common/error.hpp"
#include "platform/audio_decoder.hpp"

namespace quellin::audio {

inline constexpr std::size_t convertedHeaderBytes = 44;

struct ConvertedLayout {
    int channels = 0;
    int sampleRate = 0;
    std::uint64_t frames = 0;  // at most what keeps the RIFF sizes within 32 bits

    std::uint64_t frameBytes() const { return 2ULL * static_cast<std::uint64_t>(channels); }
    std::uint64_t dataBytes() const { return frames * frameBytes(); }
    std::uint64_t totalBytes() const { return convertedHeaderBytes + dataBytes(); }
};

// The layout for a decoder's shape; a longer recording is cut at the largest
// length a WAV can declare (over 74 hours at 8 kHz mono).
ConvertedLayout convertedLayout(const platform::DecodedShape& shape);

std::array<unsigned char, convertedHeaderBytes> convertedHeader(const ConvertedLayout& layout);

// Reads the converted file at any offset. Successive reads continue the
// decoding where the last one ended; a read elsewhere seeks the decoder to
// the frame that holds its first byte. Memory stays one small buffer.
// Frames the decoder promised but does not deliver read as silence, so the
// file always has its announced length.
class ConvertedReader {
public:
    explicit ConvertedReader(platform::AudioDecoder decoder);

    const ConvertedLayout& layout() const { return layout_; }
    // Fills `into` from `offset`; fewer bytes only at the end of the file.
    Result<std::size_t> readAt(std::uint64_t offset, std::span<char> into);

private:
    Result<void> decodeFrom(std::uint64_t frame);

    platform::AudioDecoder decoder_;
    ConvertedLayout layout_;
    std::array<unsigned char, convertedHeaderBytes> header_;
    std::vector<std::int16_t> buffer_;   // decoded frames [bufferFrame_, bufferFrame_ + bufferFrames_)
    std::uint64_t bufferFrame_ = 0;
    std::size_t bufferFrames_ = 0;
    std::uint64_t decoderFrame_ = 0;     // where the decoder's next read starts
    bool decoderEnded_ = false;
};

}  // namespace quellin::audio
