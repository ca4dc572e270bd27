#pragma once
// Which file names are recordings: the one rule the folder listing and the
// audio route share.
#include <string_view>

namespace quellin {

// Names ending in ".wav" or ".mp3", in that case exactly: "CALL.WAV" is not one.
constexpr bool isRecordingName(std::string_view name) { return name.ends_with(".wav") || name.ends_with(".mp3"); }

}  // namespace quellin
