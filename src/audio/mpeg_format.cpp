/*
 * Finds MPEG audio in a file's first bytes and walks its frames to where they stop. parseHeader
 * turns four bytes into a frame's properties and length, and both public MPEG functions step from
 * one frame to the next by that length. readMpegFormat skips a leading ID3v2 tag, looks for a
 * frame confirmed by its successor, then takes the length from an encoder's count or estimates it
 * from the first frame. mpegAudioEnd needs a start that is already on a frame, since it does not
 * search.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "audio/byte_view.hpp"
#include "audio/format_reader.hpp"

namespace quellin::audio {
namespace {

// One MPEG audio frame header, decoded.
struct FrameHeader {
    int version = 0;  // 10 = MPEG-1, 20 = MPEG-2, 25 = MPEG-2.5
    int layer = 0;
    std::uint32_t bitRate = 0;
    std::uint32_t sampleRate = 0;
    int channels = 0;
    // Length of the whole frame with its header, so adding it to the frame's position gives the
    // next header.
    std::uint32_t bytes = 0;
    std::uint32_t samples = 0;  // per channel
    bool crc = false;
};

// Indexed by version group, layer minus one and the header's four-bit rate index. Index 15 has no
// column, so parseHeader must refuse it before the lookup.
constexpr std::uint16_t bitRates[2][3][15] = {
    // MPEG-1: layers I, II, III (kbit/s)
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
    // MPEG-2 and 2.5
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}},
};
constexpr std::uint32_t sampleRates[3] = {44100, 48000, 32000};

// Free-format frames (bit rate index 0) are refused: their length is not in
// the header.
std::optional<FrameHeader> parseHeader(std::span<const unsigned char> b, std::size_t at) {
    if (at + 4 > b.size()) return std::nullopt;
    const std::uint32_t h = be32(b, at);
    // A frame starts with eleven set bits.
    if ((h & 0xFFE00000U) != 0xFFE00000U) return std::nullopt;
    const unsigned versionBits = (h >> 19) & 3;
    const unsigned layerBits = (h >> 17) & 3;
    const unsigned rateIndex = (h >> 12) & 15;
    const unsigned frequencyIndex = (h >> 10) & 3;
    // These are the reserved values plus free format. Refusing them here also keeps the table
    // indexes in range and the divisors below above zero.
    if (versionBits == 1 || layerBits == 0 || rateIndex == 0 || rateIndex == 15 || frequencyIndex == 3)
        return std::nullopt;
    FrameHeader f;
    f.version = versionBits == 3 ? 10 : versionBits == 2 ? 20 : 25;
    f.layer = 4 - static_cast<int>(layerBits);
    // The bit is inverted: zero means a 16-bit checksum follows the header.
    f.crc = ((h >> 16) & 1) == 0;
    f.bitRate = 1000U * bitRates[f.version == 10 ? 0 : 1][f.layer - 1][rateIndex];
    // MPEG-2 halves the MPEG-1 rate and MPEG-2.5 quarters it: 44100, 22050, 11025.
    f.sampleRate = sampleRates[frequencyIndex] / (f.version == 10 ? 1 : f.version == 20 ? 2 : 4);
    f.channels = ((h >> 6) & 3) == 3 ? 1 : 2;
    const std::uint32_t padding = (h >> 9) & 1;
    if (f.layer == 1) {
        f.samples = 384;
        f.bytes = (12 * f.bitRate / f.sampleRate + padding) * 4;
    } else if (f.layer == 2 || f.version == 10) {
        f.samples = 1152;
        // 1152 samples are 144 bytes for each bit per sample. At 128 kbit/s and 44100 Hz this
        // gives 417 bytes, or 418 with padding.
        f.bytes = 144 * f.bitRate / f.sampleRate + padding;
    } else {
        f.samples = 576;
        f.bytes = 72 * f.bitRate / f.sampleRate + padding;
    }
    return f;
}

// The bit rate is not compared, because it may change from frame to frame in a variable-rate
// stream.
bool sameStream(const FrameHeader& a, const FrameHeader& b) {
    return a.version == b.version && a.layer == b.layer && a.sampleRate == b.sampleRate && a.channels == b.channels;
}

// A frame count written by encoders into the first frame: "Xing"/"Info"
// after the side information, or "VBRI" 32 bytes in.
std::optional<std::uint32_t> encoderFrameCount(std::span<const unsigned char> b, std::size_t frame,
                                               const FrameHeader& f) {
    if (f.layer != 3) return std::nullopt;
    const std::size_t side = f.version == 10 ? (f.channels == 1 ? 17 : 32) : (f.channels == 1 ? 9 : 17);
    // The tag follows the four header bytes, an optional checksum and the side information: 36
    // bytes into an MPEG-1 stereo frame without a checksum.
    const std::size_t xing = frame + 4 + (f.crc ? 2 : 0) + side;
    // The identifier, flags and count take 12 bytes, which must lie within both the bytes at hand
    // and this frame.
    if (xing + 12 <= b.size() && xing + 12 <= frame + f.bytes && (hasId(b, xing, "Xing") || hasId(b, xing, "Info"))) {
        // The lowest flag bit tells whether a frame count is present; without it the caller falls
        // back to its estimate.
        if (be32(b, xing + 4) & 1) return be32(b, xing + 8);
        return std::nullopt;
    }
    const std::size_t vbri = frame + 4 + 32;
    if (vbri + 18 <= b.size() && vbri + 18 <= frame + f.bytes && hasId(b, vbri, "VBRI")) return be32(b, vbri + 14);
    return std::nullopt;
}

std::size_t id3Length(std::span<const unsigned char> b) {
    if (b.size() < 10 || b[0] != 'I' || b[1] != 'D' || b[2] != '3') return 0;
    for (int i = 6; i < 10; ++i)
        if (b[i] & 0x80) return 0;  // not a synchsafe size: not a tag
    // Each size byte carries seven bits, so 00 00 02 01 means 2 * 128 + 1 = 257. The 10-byte
    // header is not included in that size, nor is the 10-byte footer flagged by 0x10.
    const std::size_t size = (static_cast<std::size_t>(b[6]) << 21) | (static_cast<std::size_t>(b[7]) << 14) |
                             (static_cast<std::size_t>(b[8]) << 7) | b[9];
    return 10 + size + ((b[5] & 0x10) ? 10 : 0);
}

}  // namespace

Result<AudioFormat> readMpegFormat(std::span<const unsigned char> head, std::uint64_t fileSize) {
    if (head.size() > fileSize) head = head.first(static_cast<std::size_t>(fileSize));
    const std::size_t start = id3Length(head);
    // Distinguishes a tag that runs beyond the bytes at hand, with more file after it, from a file
    // that holds nothing else or is empty.
    if (start >= head.size()) {
        if (start > 0 && start < fileSize)
            return fail("the ID3 tag reaches past the first " + std::to_string(head.size()) + " bytes");
        return fail(start > 0 ? "nothing but an ID3 tag" : "no MPEG audio frames");
    }
    // The first header that the next frame's header confirms: a lone sync
    // pattern in text or in a tag is not audio. A stream of one frame that
    // ends the head also counts.
    for (std::size_t at = start; at + 4 <= head.size(); ++at) {
        if (head[at] != 0xFF) continue;
        const auto first = parseHeader(head, at);
        if (!first) continue;
        const std::size_t next = at + first->bytes;
        bool confirmed = false;
        if (next + 4 <= head.size()) {
            const auto second = parseHeader(head, next);
            confirmed = second && sameStream(*first, *second);
        } else {
            // With no room for a second header, the frame counts only if it ends exactly at the
            // file's end.
            confirmed = next == fileSize;
        }
        if (!confirmed) continue;

        AudioFormat format;
        format.container = Container::Mpeg;
        format.coding = first->layer == 3 ? Coding::Mp3 : Coding::MpegLayer12;
        format.channels = static_cast<std::uint16_t>(first->channels);
        format.sampleRate = first->sampleRate;
        format.bitRate = first->bitRate;
        format.dataOffset = at;
        format.dataBytes = fileSize - at;
        if (auto frames = encoderFrameCount(head, at, *first)) {
            // Widened before multiplying, since a 32-bit count times 1152 can overflow.
            format.frames = static_cast<std::uint64_t>(*frames) * first->samples;
        } else {
            // Assumes every frame is as long as the first; the division drops an incomplete last
            // frame.
            format.frames = format.dataBytes / first->bytes * first->samples;
            format.framesEstimated = true;
        }
        return format;
    }
    return fail("no MPEG audio frames in the first " + std::to_string(head.size()) + " bytes");
}

Result<std::uint64_t> mpegAudioEnd(platform::FileReader& file, std::uint64_t start) {
    std::vector<unsigned char> piece(64 * 1024);
    std::uint64_t pieceAt = 0;
    std::size_t pieceBytes = 0;
    std::uint64_t at = start;
    for (;;) {
        // Reloads from the current frame when its four header bytes are not all in the piece, so a
        // header split across two pieces is read whole. Frame bodies need not be in memory.
        if (at < pieceAt || at + 4 > pieceAt + pieceBytes) {
            auto got = file.readAt(at, std::span<char>(reinterpret_cast<char*>(piece.data()), piece.size()));
            if (!got) return std::unexpected(got.error());
            pieceAt = at;
            pieceBytes = *got;
            if (pieceBytes < 4) return at;
        }
        const auto header = parseHeader(std::span(piece).first(pieceBytes), static_cast<std::size_t>(at - pieceAt));
        // The length test ensures that each step passes the header just read, so the loop moves
        // forward.
        if (!header || header->bytes < 4) return at;
        at += header->bytes;
    }
}

Result<AudioFormat> readAudioFormat(std::string_view name, std::span<const unsigned char> head,
                                    std::uint64_t fileSize) {
    // The comparison is case-sensitive, and any name without this ending goes to the WAV reader.
    if (name.ends_with(".mp3")) return readMpegFormat(head, fileSize);
    return readWavFormat(head, fileSize);
}

}  // namespace quellin::audio
