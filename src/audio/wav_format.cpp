/*
 * Reads the header of a RIFF/WAVE file into an AudioFormat. readWavFormat walks the chunks within
 * the head until it meets "data", remembering "fmt " and "fact" on the way, then decodes the fmt
 * fields, resolves the coding and has checkLayout test them against each other. The samples per
 * block that checkLayout returns, the data size and the fact chunk together give the frame count,
 * which stays unset when none of them settles it.
 */
#include <algorithm>
#include <array>
#include <string>

#include "audio/byte_view.hpp"
#include "audio/format_reader.hpp"

namespace quellin::audio {
namespace {

constexpr std::uint16_t extensibleTag = 0xFFFE;
// Upper bounds for plausible fields; they also keep the 32-bit products of channels and bytes in
// checkLayout small.
constexpr std::uint32_t maxChannels = 32;
constexpr std::uint32_t maxSampleRate = 1'000'000;

// The sub-format GUID of WAVE_FORMAT_EXTENSIBLE: the format tag in its first
// two bytes, then this fixed tail (…-0000-0010-8000-00AA00389B71).
constexpr std::array<unsigned char, 14> subFormatTail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                         0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// An unlisted tag is not an error: the file still gets a format, with coding Unknown and, if a
// fact chunk gives one, a frame count.
Coding codingOfTag(std::uint16_t tag) {
    switch (tag) {
        case 0x0001: return Coding::Pcm;
        case 0x0003: return Coding::Float;
        case 0x0006: return Coding::ALaw;
        case 0x0007: return Coding::MuLaw;
        case 0x0011: return Coding::ImaAdpcm;
        case 0x0002: return Coding::MsAdpcm;
        case 0x0031: return Coding::Gsm610;
        case 0x0040: return Coding::G721Adpcm;
        case 0x0014: return Coding::G723Adpcm;
        case 0x0055: return Coding::Mp3;
        case 0x0050: return Coding::MpegLayer12;
        default: return Coding::Unknown;
    }
}

std::string number(std::uint64_t value) { return std::to_string(value); }

// The fields of "fmt " against each other, for the codings whose layout is
// fixed; the samples per block of the block codings come from the extra bytes.
Result<std::uint32_t> checkLayout(const AudioFormat& f, std::span<const unsigned char> fmt) {
    // The result is the number of samples per channel in a block: 1 for the plain sample codings,
    // 320 for GSM 6.10, and the stated value for IMA and MS ADPCM. 0 means that no block count can
    // be turned into frames.
    const std::uint32_t ch = f.channels;
    const std::uint32_t align = f.blockAlign;
    auto lie = [&](const std::string& what) -> Result<std::uint32_t> {
        return fail("the fmt chunk does not hold together: " + what);
    };
    switch (f.coding) {
        case Coding::Pcm:
        case Coding::Float:
        case Coding::ALaw:
        case Coding::MuLaw: {
            const std::uint32_t bits = f.bitsPerSample;
            if (bits == 0 || bits > 64) return lie(number(bits) + " bits per sample");
            if (f.coding == Coding::Float && bits != 32 && bits != 64) return lie(number(bits) + "-bit float");
            if ((f.coding == Coding::ALaw || f.coding == Coding::MuLaw) && bits != 8)
                return lie(number(bits) + "-bit G.711");
            // Each sample takes whole bytes, so 12-bit stereo needs a block align of 2 * ((12 + 7)
            // / 8) = 4.
            if (align != ch * ((bits + 7) / 8))
                return lie("block align " + number(align) + " for " + number(ch) + " channels of " + number(bits) +
                           " bits");
            return 1;
        }
        case Coding::Gsm610: {
            // 65-byte blocks of two 160-sample frames, one channel.
            if (ch != 1 || align != 65) return lie("GSM 6.10 with " + number(ch) + " channels and blocks of " +
                                                   number(align) + " bytes");
            return 320;
        }
        case Coding::ImaAdpcm:
        case Coding::MsAdpcm: {
            const std::uint32_t header = f.coding == Coding::ImaAdpcm ? 4 * ch : 7 * ch;
            // A block must hold at least one byte beyond its header. This also keeps the unsigned
            // subtraction below from wrapping.
            if (align <= header) return lie("ADPCM blocks of " + number(align) + " bytes");
            if (f.coding == Coding::ImaAdpcm && f.bitsPerSample != 4)
                return lie("IMA ADPCM of " + number(f.bitsPerSample) + " bits");
            // The samples per block sit at bytes 18 and 19, past the 16 bytes that the chunk walk
            // guarantees.
            if (fmt.size() < 20) return lie("no samples per block");
            const std::uint32_t perBlock = le16(fmt, 18);
            // Each block holds its header's sample(s) and 4-bit codes for the rest.
            const std::uint32_t codes = (align - header) * 2 / ch;
            const std::uint32_t most = codes + (f.coding == Coding::ImaAdpcm ? 1 : 2);
            if (perBlock == 0 || perBlock > most)
                return lie(number(perBlock) + " samples in blocks of " + number(align) + " bytes");
            return perBlock;
        }
        case Coding::G721Adpcm:
        case Coding::G723Adpcm:
            if (ch != 1) return lie("G.72x ADPCM with " + number(ch) + " channels");
            return 0;
        default:
            return 0;
    }
}

}  // namespace

Result<AudioFormat> readWavFormat(std::span<const unsigned char> head, std::uint64_t fileSize) {
    // The head may not claim more bytes than the file has; later subtractions from fileSize rely
    // on this.
    if (head.size() > fileSize) head = head.first(static_cast<std::size_t>(fileSize));
    if (head.size() < 12) return fail("too short for a WAV header");
    if (hasId(head, 0, "RF64")) return fail("RF64 files are not read");
    if (!hasId(head, 0, "RIFF") || !hasId(head, 8, "WAVE")) return fail("not a RIFF/WAVE file");

    AudioFormat format;
    format.container = Container::Wav;
    std::span<const unsigned char> fmt;
    std::optional<std::uint32_t> factFrames;
    std::uint64_t at = 12;
    for (;;) {
        // No room for another chunk header. If the file itself ends here the chunk is really
        // absent; otherwise the audio starts beyond the bytes that were read, which gets its own
        // message.
        if (at + 8 > head.size()) {
            if (at + 8 > fileSize) return fail(fmt.empty() ? "no fmt chunk" : "no data chunk");
            return fail("the chunks before the audio reach past the first " + number(head.size()) + " bytes");
        }
        const std::size_t pos = static_cast<std::size_t>(at);
        const std::uint32_t size = le32(head, pos + 4);
        if (hasId(head, pos, "data")) {
            if (fmt.empty()) return fail("the data chunk comes before the fmt chunk");
            // at + 8 lies within head and so within the file, which keeps fileSize - dataOffset
            // from wrapping.
            format.dataOffset = at + 8;
            // A recorder that stopped early leaves the size it meant to write;
            // the audio cannot go past the file's end.
            format.dataBytes = std::min<std::uint64_t>(size, fileSize - format.dataOffset);
            break;
        }
        if (hasId(head, pos, "fmt ")) {
            // With at least 16 bytes required, an empty fmt can only mean that no fmt chunk has
            // been met. If there are several, the last one before the data counts.
            if (size < 16) return fail("the fmt chunk is too short (" + number(size) + " bytes)");
            if (at + 8 + size > head.size()) return fail("the fmt chunk is cut short");
            fmt = head.subspan(pos + 8, size);
            format.formatChunkOffset = static_cast<std::uint32_t>(pos + 8);
            format.formatChunkBytes = size;
        } else if (hasId(head, pos, "fact") && size >= 4 && at + 12 <= head.size()) {
            factFrames = le32(head, pos + 8);
        }
        // Chunks are padded to an even length: a size of 5 moves on by 8 + 5 + 1 = 14 bytes. The
        // 64-bit sum keeps a size near 4 GiB from wrapping back into the head.
        at += 8 + static_cast<std::uint64_t>(size) + (size & 1);
    }

    // The loop is left only with a fmt chunk of 16 bytes or more, so the fixed fields up to byte
    // 15 can be read without further checks.
    format.formatTag = le16(fmt, 0);
    format.channels = le16(fmt, 2);
    format.sampleRate = le32(fmt, 4);
    // Bytes per second become bits per second; the product is formed in 64 bits and capped, as a
    // rate above 536,870,911 bytes would not fit the field.
    format.bitRate = static_cast<std::uint32_t>(std::min<std::uint64_t>(8ULL * le32(fmt, 8), UINT32_MAX));
    format.blockAlign = le16(fmt, 12);
    format.bitsPerSample = le16(fmt, 14);
    if (format.channels == 0 || format.channels > maxChannels)
        return fail("the fmt chunk gives " + number(format.channels) + " channels");
    if (format.sampleRate == 0 || format.sampleRate > maxSampleRate)
        return fail("the fmt chunk gives a rate of " + number(format.sampleRate) + " Hz");
    if (format.blockAlign == 0) return fail("the fmt chunk gives a block align of 0");

    if (format.formatTag == extensibleTag) {
        format.extensible = true;
        // 18 bytes up to and including the extra-size field, plus 22 extra bytes, make 40; the
        // GUID fills the last 16, from byte 24.
        if (fmt.size() < 40 || le16(fmt, 16) < 22) return fail("the extensible fmt chunk is too short");
        const auto guid = fmt.subspan(24, 16);
        if (!std::equal(subFormatTail.begin(), subFormatTail.end(), guid.begin() + 2)) {
            // Without the fixed tail the GUID's first two bytes are not a format tag, so none is
            // reported.
            format.formatTag = 0;
            format.coding = Coding::Unknown;
        } else {
            format.formatTag = le16(guid, 0);
            format.coding = codingOfTag(format.formatTag);
        }
    } else {
        format.coding = codingOfTag(format.formatTag);
    }

    // This has to follow the extensible branch, because the rules applied depend on the resolved
    // coding.
    const auto perBlock = checkLayout(format, fmt);
    if (!perBlock) return std::unexpected(perBlock.error());
    if (format.dataBytes == 0) return fail("the data chunk is empty");

    // A partial block at the end is dropped by the division; blockAlign was found non-zero above.
    const std::uint64_t blocks = format.dataBytes / format.blockAlign;
    if (blocks == 0) return fail("the data chunk holds less than one block");
    if (format.coding == Coding::Pcm || format.coding == Coding::Float || format.coding == Coding::ALaw ||
        format.coding == Coding::MuLaw) {
        // One block is one sample for every channel, so 32000 bytes of 16-bit stereo (block align
        // 4) are 8000 frames. The fact chunk is not consulted here.
        format.frames = blocks;
    } else if (*perBlock > 0) {
        // The fact chunk counts the last block's padding out; it cannot add frames.
        format.frames = blocks * *perBlock;
        if (factFrames && *factFrames > 0) format.frames = std::min<std::uint64_t>(*format.frames, *factFrames);
    } else if (factFrames && *factFrames > 0) {
        format.frames = *factFrames;
    } else if (format.coding == Coding::G721Adpcm || format.coding == Coding::G723Adpcm) {
        // checkLayout admits these codings with one channel only, so bits divided by bits per
        // sample are frames: 4000 bytes at 4 bits give 8000. Other widths leave the count unset.
        if (format.bitsPerSample >= 2 && format.bitsPerSample <= 5)
            format.frames = format.dataBytes * 8 / format.bitsPerSample;
    }
    return format;
}

}  // namespace quellin::audio
