#pragma once
// What the audio information route knows of a recording's audio. For now the
// head of the file is read at each request; the answer is built apart from
// this (recording_audio_json), so the format may come from elsewhere.
#include <optional>

#include "audio/audio_format.hpp"
#include "site/static_file_handler.hpp"

namespace quellin::site {

// The format the file's first bytes give; empty when they are no audio the
// reader knows, or cut short.
std::optional<audio::AudioFormat> audioFormatOf(const OpenedFile& opened);

// Whether this system's decoder opens the recording, as "/play/" would.
bool decoderTakes(const OpenedFile& opened);

}  // namespace quellin::site
