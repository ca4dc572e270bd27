#pragma once
// What a recording's own bytes say about its audio: the coding, its shape and
// where the coded audio lies. Read from the first few kilobytes only.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quellin::audio {

enum class Container : std::uint8_t { Wav, Mpeg };

enum class Coding : std::uint8_t {
    Pcm,        // integer PCM of any width
    Float,      // IEEE float
    ALaw,       // G.711
    MuLaw,      // G.711
    ImaAdpcm,
    MsAdpcm,
    Gsm610,
    G721Adpcm,
    G723Adpcm,
    Mp3,        // MPEG audio Layer III (also inside a WAV)
    MpegLayer12,
    Unknown,    // formatTag says which
};

struct AudioFormat {
    Container container = Container::Wav;
    Coding coding = Coding::Unknown;
    std::uint16_t formatTag = 0;  // the WAV format tag; the sub-format's for WAVE_FORMAT_EXTENSIBLE
    bool extensible = false;
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint16_t bitsPerSample = 0;  // 0 where the coding has no fixed width (MPEG)
    std::uint16_t blockAlign = 0;     // bytes per coded block (WAV)
    std::uint32_t bitRate = 0;        // bits per second of the coded audio
    std::uint64_t dataOffset = 0;     // first byte of the coded audio in the file
    std::uint64_t dataBytes = 0;      // coded audio bytes, never past the file's end
    std::optional<std::uint64_t> frames;  // sample frames, when the file tells or they follow from its size
    bool framesEstimated = false;          // from a constant bit rate, no frame count in the file
    std::uint32_t formatChunkOffset = 0;   // the "fmt " chunk's body in the file (WAV)
    std::uint32_t formatChunkBytes = 0;
};

// Whether every current browser plays the file byte for byte: integer PCM of
// 8 or 16 bits, one or two channels, in a plain WAV; or MP3.
bool browserPlaysAsIs(const AudioFormat& format);

// Whole seconds of audio, when the frame count is known.
std::optional<std::uint64_t> durationSeconds(const AudioFormat& format);

// "GSM 6.10", "PCM", "G.729", "0x1234": the coding's name in Latin letters;
// the format tag in hex where the coding has no name here.
std::string codingName(const AudioFormat& format);

}  // namespace quellin::audio
