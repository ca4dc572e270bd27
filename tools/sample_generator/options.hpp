#pragma once
// Command line of quellin-sample.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "coded_audio.hpp"
#include "common/error.hpp"

namespace quellin::sample {

enum class Filler { Audio, RandomBytes };

struct Options {
    std::string folder;
    int count = 40;
    std::optional<int> seconds;             // audio length of every file; else each call's own length
    std::optional<std::int64_t> fileBytes;  // pad each file to about this size
    Filler filler = Filler::Audio;
    std::uint64_t seed = 1;
    std::optional<std::int64_t> now;        // epoch seconds that count as "now"
    std::vector<SampleCoding> codings;     // empty: 16-bit PCM and a few silent MP3s, as always
    bool help = false;
};

inline constexpr const char* usage =
    "usage: quellin-sample DIR [--count N] [--seconds S] [--file-bytes N] [--random-bytes]\n"
    "                          [--seed N] [--now EPOCH] [--codings LIST]\n"
    "Writes N call recordings (default 40) with recorder metadata into DIR.\n"
    "  --count N        number of recordings\n"
    "  --seconds S      audio length of every recording; by default each lasts as\n"
    "                   long as its call (20 to 90 s); 0 gives files without audio\n"
    "  --file-bytes N   pad every recording to about N bytes (for benchmarks)\n"
    "  --random-bytes   with --file-bytes: uniformly random bytes instead of audio,\n"
    "                   the metadata at the end (some with tags near the start)\n"
    "  --seed N         the same seed and --now give the same folder (default 1)\n"
    "  --now EPOCH      the time, in epoch seconds, that counts as now\n"
    "  --codings LIST   audio codings, taken in turn: pcm16, pcm8, alaw, ulaw, ima,\n"
    "                   msadpcm, gsm, mp3, comma-separated, or all (default: 16-bit\n"
    "                   PCM WAV and a few silent MP3s)\n"
    "  --help           print this text";

Result<Options> parseOptions(int argc, char** argv);

}  // namespace quellin::sample
