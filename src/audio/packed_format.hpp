#pragma once
// An AudioFormat in 24 bytes, kept with each catalogued file and in the
// catalogue's index: what the player and the routes need (coding, shape,
// frame count), not where the audio lies, which is read again from the file
// when it is decoded.
#include <array>
#include <cstddef>
#include <optional>
#include <span>

#include "audio/audio_format.hpp"

namespace quellin::audio {

inline constexpr std::size_t packedFormatBytes = 24;

using PackedFormat = std::array<unsigned char, packedFormatBytes>;

// All zero: no format (the file's bytes gave none); packFormat never writes it.
inline constexpr PackedFormat noPackedFormat{};

PackedFormat packFormat(const AudioFormat& format);
PackedFormat packFormat(const std::optional<AudioFormat>& format);

// Nothing for noPackedFormat and for bytes that no packFormat wrote (a
// coding or a flag out of range).
std::optional<AudioFormat> unpackFormat(std::span<const unsigned char> bytes);

}  // namespace quellin::audio
