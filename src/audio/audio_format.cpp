/*
 * Answers questions about an already filled AudioFormat: whether a browser can take the file
 * unchanged, how long it lasts and what its coding is called. The functions keep no state and read
 * only the struct.
 */
#include "audio/audio_format.hpp"

#include <cstdio>

#include "audio/tag_names.hpp"

namespace quellin::audio {

// An MPEG container passes only with Layer III, and an MP3 stream inside a WAV fails because its
// coding is not Pcm.
bool browserPlaysAsIs(const AudioFormat& f) {
    if (f.container == Container::Mpeg) return f.coding == Coding::Mp3;
    return f.coding == Coding::Pcm && !f.extensible && (f.bitsPerSample == 8 || f.bitsPerSample == 16) &&
           (f.channels == 1 || f.channels == 2);
}

std::optional<std::uint64_t> durationSeconds(const AudioFormat& f) {
    if (!f.frames || f.sampleRate == 0) return std::nullopt;
    // Integer division drops the last part-second: 12000 frames at 8000 Hz give 1.
    return *f.frames / f.sampleRate;
}

std::string codingName(const AudioFormat& f) {
    switch (f.coding) {
        case Coding::Pcm: return "PCM";
        case Coding::Float: return "PCM float";
        case Coding::ALaw: return "G.711 A-law";
        case Coding::MuLaw: return "G.711 μ-law";
        case Coding::ImaAdpcm: return "IMA ADPCM";
        case Coding::MsAdpcm: return "Microsoft ADPCM";
        case Coding::Gsm610: return "GSM 6.10";
        case Coding::G721Adpcm: return "G.721 ADPCM";
        case Coding::G723Adpcm: return "G.723 ADPCM";
        case Coding::Mp3: return "MP3";
        case Coding::MpegLayer12: return "MPEG Layer I/II";
        case Coding::Unknown: break;
    }
    if (const auto named = undecodedCodingName(f.formatTag)) return std::string(*named);
    // A 16-bit tag needs at most "0x", four digits and the terminator, seven bytes in all.
    char tag[8];
    std::snprintf(tag, sizeof tag, "0x%04X", static_cast<unsigned>(f.formatTag));
    return tag;
}

}  // namespace quellin::audio
