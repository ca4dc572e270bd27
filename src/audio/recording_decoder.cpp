/*
 * Leads from a path to an open decoder. openRecording reads the head of the file, has the format
 * parsed from it, turns that into the platform's CodedAudio through codedAudio, and opens the
 * decoder on the same path. For MPEG it also looks for the end of the frames in the file, which
 * the head alone cannot give. The first step that fails ends the chain and its error is returned.
 */
#include "audio/recording_decoder.hpp"

#include <vector>

#include "audio/format_reader.hpp"
#include "platform/file_reader.hpp"

namespace quellin::audio {
namespace {

void put16(std::string& out, std::uint32_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}
void put32(std::string& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// MPEGLAYER3WAVEFORMAT: the common 18 bytes, then ID, flags, block size,
// frames per block and the codec's delay.
std::string mpegFormatChunk(const AudioFormat& f) {
    std::string chunk;
    put16(chunk, 0x0055);
    put16(chunk, f.channels);
    put32(chunk, f.sampleRate);
    // The chunk wants average bytes per second, while bitRate is in bits.
    put32(chunk, f.bitRate / 8);
    put16(chunk, 1);
    put16(chunk, 0);
    put16(chunk, 12);
    put16(chunk, 1);  // MPEGLAYER3_ID_MPEG
    put32(chunk, 2);  // MPEGLAYER3_FLAG_PADDING_OFF
    // A Layer III frame holds 1152 samples from 32000 Hz up and 576 below; divided by 8 bits that
    // gives 144 and 72. At 128000 bit/s and 44100 Hz the block size is 144 * 128000 / 44100 = 417
    // bytes.
    const std::uint32_t perFrame = f.sampleRate >= 32000 ? 144 : 72;
    put16(chunk, f.sampleRate > 0 ? perFrame * f.bitRate / f.sampleRate : 0);
    put16(chunk, 1);
    put16(chunk, 1393);
    return chunk;
}

}  // namespace

platform::CodedAudio codedAudio(const AudioFormat& format, std::span<const unsigned char> head) {
    platform::CodedAudio coded;
    coded.mpeg = format.container == Container::Mpeg;
    coded.dataOffset = format.dataOffset;
    coded.dataBytes = format.dataBytes;
    coded.frames = format.frames.value_or(0);
    if (coded.mpeg) {
        coded.formatChunk = mpegFormatChunk(format);
    } else if (static_cast<std::uint64_t>(format.formatChunkOffset) + format.formatChunkBytes <= head.size()) {
        const auto body = head.subspan(format.formatChunkOffset, format.formatChunkBytes);
        coded.formatChunk.assign(body.begin(), body.end());
    }
    return coded;
}

Result<OpenedRecording> openRecording(const std::string& path) {
    std::vector<unsigned char> head(formatHeadBytes);
    auto file = platform::FileReader::open(path);
    if (!file) return std::unexpected(file.error());
    auto got = file->readAt(0, std::span<char>(reinterpret_cast<char*>(head.data()), head.size()));
    if (!got) return std::unexpected(got.error());
    // A file shorter than the buffer fills only part of it; the rest must not be parsed as file
    // content.
    head.resize(*got);
    auto format = readAudioFormat(path, head, file->size());
    if (!format) return std::unexpected(format.error());
    auto coded = codedAudio(*format, head);
    if (coded.mpeg) {
        // The decoder sees the frames only, not the text appended to them.
        auto end = mpegAudioEnd(*file, format->dataOffset);
        if (!end) return std::unexpected(end.error());
        // The end is a position in the file, so the start of the audio is subtracted to get a
        // length.
        coded.dataBytes = *end - format->dataOffset;
    }
    auto decoder = platform::AudioDecoder::open(path, coded);
    if (!decoder) return std::unexpected(decoder.error());
    return OpenedRecording{*format, std::move(*decoder)};
}

}  // namespace quellin::audio
