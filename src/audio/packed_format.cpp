/*
 * Converts an AudioFormat to a fixed 24-byte record and back. Packing puts each field at a set
 * offset, lowest byte first, after a coding byte and a flag byte; unpacking checks the size,
 * coding and flags before it reads the same offsets. The position of the audio and the block align
 * are not carried over.
 */
#include "audio/packed_format.hpp"

namespace quellin::audio {
namespace {

// Flag bits of byte 1; formatBit tells a packed format from noPackedFormat.
constexpr unsigned char mpegBit = 1, extensibleBit = 2, framesBit = 4, estimatedBit = 8, formatBit = 16;
constexpr unsigned char allBits = 31;

// Shifting makes the layout independent of the machine's byte order: 8000 (0x1F40) in 4 bytes
// becomes 40 1F 00 00.
void put(unsigned char* at, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}
std::uint64_t get(const unsigned char* at, int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | at[i];
    return value;
}

}  // namespace

PackedFormat packFormat(const AudioFormat& f) {
    PackedFormat b{};
    b[0] = static_cast<unsigned char>(f.coding);
    b[1] = static_cast<unsigned char>((f.container == Container::Mpeg ? mpegBit : 0) |
                                      (f.extensible ? extensibleBit : 0) | (f.frames ? framesBit : 0) |
                                      (f.framesEstimated ? estimatedBit : 0) | formatBit);
    put(&b[2], f.formatTag, 2);
    put(&b[4], f.channels, 2);
    put(&b[6], f.bitsPerSample, 2);
    put(&b[8], f.sampleRate, 4);
    put(&b[12], f.bitRate, 4);
    // A missing frame count and a count of 0 both store 0 here; framesBit is what tells them apart
    // on unpacking.
    put(&b[16], f.frames.value_or(0), 8);
    return b;
}

PackedFormat packFormat(const std::optional<AudioFormat>& format) {
    return format ? packFormat(*format) : noPackedFormat;
}

std::optional<AudioFormat> unpackFormat(std::span<const unsigned char> b) {
    // The size test must come first, since the others index into b. Requiring formatBit is what
    // turns away the all-zero record.
    if (b.size() != packedFormatBytes || b[0] > static_cast<unsigned char>(Coding::Unknown) || b[1] > allBits ||
        !(b[1] & formatBit))
        return std::nullopt;
    AudioFormat f;
    f.coding = static_cast<Coding>(b[0]);
    f.container = (b[1] & mpegBit) ? Container::Mpeg : Container::Wav;
    f.extensible = (b[1] & extensibleBit) != 0;
    f.framesEstimated = (b[1] & estimatedBit) != 0;
    f.formatTag = static_cast<std::uint16_t>(get(&b[2], 2));
    f.channels = static_cast<std::uint16_t>(get(&b[4], 2));
    f.bitsPerSample = static_cast<std::uint16_t>(get(&b[6], 2));
    f.sampleRate = static_cast<std::uint32_t>(get(&b[8], 4));
    f.bitRate = static_cast<std::uint32_t>(get(&b[12], 4));
    if (b[1] & framesBit) f.frames = get(&b[16], 8);
    return f;
}

}  // namespace quellin::audio
