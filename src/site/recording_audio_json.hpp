#pragma once
// The body of "/api/audio/<name>": how the page plays a recording, e.g.
//   {"coding":"GSM 6.10","description":"GSM 6.10 · ۸ کیلوهرتز · تک‌کاناله",
//    "playsAsIs":false,"decodable":true,"address":"/play/rec-0001.wav","seconds":20}
// "address" is the file itself when browsers play it as it is, its converted
// WAV otherwise, and absent when it cannot be played; "seconds" (fractional)
// only when the header gives the length.
#include <optional>
#include <string>
#include <string_view>

#include "audio/audio_format.hpp"

namespace quellin::site {

inline constexpr std::string_view audioInfoPrefix = "/api/audio/";

// `listedName` is the record's Filename (decoded); `format` is empty when the
// file's head could not be read as audio; `decoderTakes` whether this
// system's decoder opens it (of no account when browsers play it as it is).
std::string recordingAudioJson(std::string_view listedName, const std::optional<audio::AudioFormat>& format,
                               bool decoderTakes);

}  // namespace quellin::site
