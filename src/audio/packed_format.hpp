#pragma once
// An AudioFormat in 24 bytes, for the catalogue's index: what the player and
// the routes need (coding, shape, frame count), not where the audio lies,
// which is read again from the file when it is decoded.
#include <array>
#include <cstddef>
#include <optional>
#include <span>

#include "audio/audio_format.hpp"

namespace quellin::audio {

inline constexpr std::size_t packedFormatBytes = 24;

std::array<unsigned char, packedFormatBytes> packFormat(const AudioFormat& format);

// Nothing for bytes that no packFormat wrote (a coding or container out of range).
std::optional<AudioFormat> unpackFormat(std::span<const unsigned char> bytes);

}  // namespace quellin::audio
