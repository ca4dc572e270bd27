#pragma once
// Decodes a recording's audio to 16-bit PCM frames, with seeking by frame.
// POSIX builds use libsndfile; Windows uses the system's Audio Compression
// Manager, fed the coded bytes that the caller located in the file.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "common/error.hpp"

namespace quellin::platform {

// Where the coded audio lies and how it is coded, as the file's header says.
// `formatChunk` is the WAV "fmt " chunk's body (for MPEG files, one made from
// the first frame header, format tag 0x55).
struct CodedAudio {
    bool mpeg = false;
    std::string formatChunk;
    std::uint64_t dataOffset = 0;
    std::uint64_t dataBytes = 0;
    std::uint64_t frames = 0;  // the header's frame count; 0 when unknown
};

struct DecodedShape {
    int channels = 0;
    int sampleRate = 0;
    std::uint64_t frames = 0;  // as the decoder counts them before decoding
};

class AudioDecoder {
public:
    // "open x.wav: ..." for a file that cannot be opened; "not supported on
    // this system: GSM 6.10" where no codec is at hand.
    static Result<AudioDecoder> open(const std::string& path, const CodedAudio& coded);

    AudioDecoder(AudioDecoder&&) noexcept;
    AudioDecoder& operator=(AudioDecoder&&) noexcept;
    ~AudioDecoder();

    const DecodedShape& shape() const;
    // The next read starts at `frame` (clamped to the end). Block codings
    // decode from the start of the block that holds it.
    Result<void> seek(std::uint64_t frame);
    // Interleaved frames into `into` (whole frames only); 0 at the end.
    Result<std::size_t> read(std::span<std::int16_t> into);

    struct State;

private:
    explicit AudioDecoder(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace quellin::platform
