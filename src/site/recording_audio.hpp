#pragma once
// What the audio information route knows of a recording's audio: the format
// the catalogue kept with its record, or, for a file changed since, the one
// its head gives now. The answer is built apart from this (recording_audio_json).
#include <optional>

#include "audio/audio_format.hpp"
#include "catalogue/record.hpp"
#include "site/static_file_handler.hpp"

namespace quellin::site {

// The format the file's first bytes give; empty when they are no audio the
// reader knows, or cut short.
std::optional<audio::AudioFormat> audioFormatOf(const OpenedFile& opened);

// The format kept with `listed` (the record of the opened file) while the
// file has the size and modification time it had when the record was made;
// else the one its head gives.
std::optional<audio::AudioFormat> audioFormatOf(const OpenedFile& opened, const RecordView& listed);

// Whether this system's decoder opens the recording, as "/play/" would.
bool decoderTakes(const OpenedFile& opened);

}  // namespace quellin::site
