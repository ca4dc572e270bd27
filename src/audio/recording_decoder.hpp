#pragma once
// Opens a recording for decoding: its format from the file's first bytes,
// then the platform's decoder on the coded audio they locate.
#include <span>
#include <string>

#include "audio/audio_format.hpp"
#include "common/error.hpp"
#include "platform/audio_decoder.hpp"

namespace quellin::audio {

struct OpenedRecording {
    AudioFormat format;
    platform::AudioDecoder decoder;
};

// `name` decides between WAV and MPEG by its extension, as the catalogue does.
Result<OpenedRecording> openRecording(const std::string& path);

// What the decoder needs to know of the coded audio; for MPEG a format
// chunk is made from the first frame (tag 0x55, as MP3 in a WAV carries it).
platform::CodedAudio codedAudio(const AudioFormat& format, std::span<const unsigned char> head);

}  // namespace quellin::audio
