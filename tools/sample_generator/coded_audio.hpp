#pragma once
// Recordings in the codings that call recorders write, encoded by libsndfile
// in memory, with the recorder's text placed as in the plain recordings.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "call_text.hpp"
#include "common/error.hpp"

namespace quellin::sample {

enum class SampleCoding { Pcm16, Pcm8, ALaw, MuLaw, ImaAdpcm, MsAdpcm, Gsm610, Mp3 };

// "pcm16,gsm,mp3" or "all"; the names are those of `codingNames`.
Result<std::vector<SampleCoding>> parseCodings(std::string_view text);
inline constexpr const char* codingNames = "pcm16, pcm8, alaw, ulaw, ima, msadpcm, gsm, mp3";

// 8 kHz mono samples in the coding; WAV codings get the text in chunks of
// their own ahead of and behind the audio, MP3 the text before and after
// its frames.
Result<std::string> encodeRecording(SampleCoding coding, std::span<const std::int16_t> samples,
                                    const CallText& text);

}  // namespace quellin::sample
