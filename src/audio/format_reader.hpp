#pragma once
// Reads a recording's audio format from the first bytes of the file. Strict
// and bounded: every length is checked against the bytes at hand and the
// file's size, and a header that contradicts itself gives an error.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "audio/audio_format.hpp"
#include "common/error.hpp"
#include "platform/file_reader.hpp"

namespace quellin::audio {

// How many bytes of a file's start the readers look at.
inline constexpr std::size_t formatHeadBytes = 64 * 1024;

// RIFF/WAVE: the chunks up to "data" must lie within `head`.
Result<AudioFormat> readWavFormat(std::span<const unsigned char> head, std::uint64_t fileSize);

// MPEG audio: skips an ID3v2 tag and any bytes before the first two frames
// that agree with each other.
Result<AudioFormat> readMpegFormat(std::span<const unsigned char> head, std::uint64_t fileSize);

// Where the MPEG frames that begin at `start` end: the first byte that does
// not begin a frame (a recorder's text appended to the audio, an ID3v1 tag).
// Reads the frame headers in 64 KiB pieces.
Result<std::uint64_t> mpegAudioEnd(platform::FileReader& file, std::uint64_t start);

// By the name's extension (".wav" or ".mp3"), as the catalogue lists them.
Result<AudioFormat> readAudioFormat(std::string_view name, std::span<const unsigned char> head,
                                    std::uint64_t fileSize);

}  // namespace quellin::audio
