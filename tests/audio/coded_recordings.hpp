#pragma once
// Recordings in each coding, written by libsndfile for the tests: a tone,
// a stretch of silence, a louder tone, at 8 kHz unless told otherwise.
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "audio/audio_format.hpp"

namespace quellin::audio::testing {

struct CodingCase {
    const char* name;
    int sfFormat;
    Coding coding;
    int channels = 1;
    int rate = 8000;
    bool playsAsIs = false;
    const char* extension = ".wav";
};

inline const std::vector<CodingCase>& codingCases() {
    static const std::vector<CodingCase> cases = {
        {"pcm16", SF_FORMAT_WAV | SF_FORMAT_PCM_16, Coding::Pcm, 1, 8000, true},
        {"pcm8", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, Coding::Pcm, 1, 8000, true},
        {"pcm16_stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_16, Coding::Pcm, 2, 8000, true},
        {"pcm24", SF_FORMAT_WAV | SF_FORMAT_PCM_24, Coding::Pcm, 1, 8000, false},
        {"float", SF_FORMAT_WAV | SF_FORMAT_FLOAT, Coding::Float, 1, 8000, false},
        {"alaw", SF_FORMAT_WAV | SF_FORMAT_ALAW, Coding::ALaw, 1, 8000, false},
        {"ulaw", SF_FORMAT_WAV | SF_FORMAT_ULAW, Coding::MuLaw, 1, 8000, false},
        {"ima_adpcm", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, Coding::ImaAdpcm, 1, 8000, false},
        {"ms_adpcm", SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, Coding::MsAdpcm, 1, 8000, false},
        {"ms_adpcm_stereo", SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, Coding::MsAdpcm, 2, 8000, false},
        {"gsm610", SF_FORMAT_WAV | SF_FORMAT_GSM610, Coding::Gsm610, 1, 8000, false},
        {"pcm16_extensible", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, Coding::Pcm, 1, 8000, false},
        {"mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, Coding::Mp3, 1, 16000, true, ".mp3"},
    };
    return cases;
}

// One second of tone, one of silence, one of a louder tone; the tones carry
// a little noise, as a call does (a codec's state settles slower on it).
inline std::vector<short> testSignal(int rate, int channels) {
    std::vector<short> samples;
    std::uint32_t noise = 12345;
    for (int i = 0; i < 3 * rate; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double amplitude = i < rate ? 6000 : i < 2 * rate ? 0 : 16000;
        noise = noise * 1664525u + 1013904223u;
        const double hiss = amplitude > 0 ? static_cast<double>(noise >> 22) - 512 : 0;
        const auto value = static_cast<short>(amplitude * std::sin(2 * std::numbers::pi * 440 * t) + hiss);
        for (int c = 0; c < channels; ++c) samples.push_back(c == 0 ? value : static_cast<short>(value / 2));
    }
    return samples;
}

// Writes the case's recording to `path`, then the recorder's text behind it
// (raw after MP3 frames, as a chunk the RIFF size covers after WAV data).
inline bool writeRecording(const std::string& path, const CodingCase& c, const std::string& text = "") {
    SF_INFO info{};
    info.samplerate = c.rate;
    info.channels = c.channels;
    info.format = c.sfFormat;
    if (!sf_format_check(&info)) return false;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    // As floats: libsndfile stores shorts in a float file unscaled.
    std::vector<float> samples;
    for (const short s : testSignal(c.rate, c.channels)) samples.push_back(static_cast<float>(s) / 32768.0f);
    sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size()) / c.channels);
    sf_close(file);
    if (text.empty()) return true;
    std::fstream out(path, std::ios::in | std::ios::out | std::ios::binary | std::ios::ate);
    std::string chunk = text;
    if (std::string(c.extension) == ".wav") {
        const auto size = static_cast<std::uint32_t>(text.size());
        chunk = std::string("note") + std::string(reinterpret_cast<const char*>(&size), 4) + text;
        if (text.size() % 2) chunk += '\0';
    }
    out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    if (std::string(c.extension) == ".wav") {
        const auto riff = static_cast<std::uint32_t>(out.tellp()) - 8;
        out.seekp(4);
        out.write(reinterpret_cast<const char*>(&riff), 4);
    }
    return static_cast<bool>(out);
}

}  // namespace quellin::audio::testing
