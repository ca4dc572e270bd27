// The system's Audio Compression Manager decodes the coded blocks that the
// caller located in the file (GSM 6.10, IMA and Microsoft ADPCM, G.711, and
// MPEG Layer III through the system's MP3 codec); integer PCM of other widths
// and float are only rescaled. A coding for which the system has no codec
// gives "not supported on this system".
#include <windows.h>
// The lean windows.h leaves the multimedia headers out.
#include <mmsystem.h>
#include <mmreg.h>
#include <msacm.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/audio_decoder.hpp"
#include "platform/file_reader.hpp"

namespace quellin::platform {
namespace {

// Little-endian 16-bit value at `at`. There is no bounds check, so callers make sure that `at + 1`
// lies inside the string.
std::uint16_t le16(const std::string& b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

constexpr std::uint16_t tagPcm = 1, tagFloat = 3, tagExtensible = 0xFFFE;

// Names a coding for the "not supported" message; a tag not listed shows as four hex digits, such
// as 0x0161.
std::string codingName(std::uint16_t tag) {
    switch (tag) {
        case 0x0002: return "Microsoft ADPCM";
        case 0x0006: return "G.711 A-law";
        case 0x0007: return "G.711 mu-law";
        case 0x0011: return "IMA ADPCM";
        case 0x0014: return "G.723 ADPCM";
        case 0x0031: return "GSM 6.10";
        case 0x0040: return "G.721 ADPCM";
        case 0x0055: return "MP3";
        default: {
            char text[16];
            std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(tag));
            return text;
        }
    }
}

}  // namespace

// Audio moves in one direction: coded bytes from `file` into `source`, 16-bit samples from there
// into `pending`, then out to the caller. seek only sets the starting point and empties both
// buffers; read does the work. The initial values are those of a seek to frame 0, so reading may
// start without one.
struct AudioDecoder::State {
    FileReader file;
    CodedAudio coded;
    DecodedShape shape;
    std::uint16_t tag = 0;
    std::uint16_t bits = 0;
    std::uint16_t blockAlign = 1;
    std::uint32_t framesPerBlock = 1;  // 0: no fixed blocks (MPEG)
    std::vector<unsigned char> format;  // the WAVEFORMATEX handed to the codec
    HACMSTREAM stream = nullptr;
    // The next conversion starts a new stream, so the codec drops what it remembers from before a
    // seek.
    bool restart = true;

    std::uint64_t fileAt = 0;          // next coded byte, relative to the data
    std::vector<unsigned char> source;  // coded bytes not yet consumed
    std::vector<std::int16_t> pending;  // decoded samples not yet handed out
    // Counted in samples, not frames, unlike `skipFrames`.
    std::size_t pendingAt = 0;
    std::uint64_t skipFrames = 0;       // decoded frames to drop after a seek
    bool sourceEnded = false;

    explicit State(FileReader reader) : file(std::move(reader)) {}
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() {
        if (stream) acmStreamClose(stream, 0);
    }
    // True for codings that rescale handles itself; `stream` stays null for them.
    bool direct() const { return tag == tagPcm || tag == tagFloat; }
};

namespace {

using State = AudioDecoder::State;

// Asks for 16-bit PCM with the source's own channels and rate, so the codec only has to decode,
// not resample or mix.
Result<void> openCodec(State& s) {
    WAVEFORMATEX target{};
    target.wFormatTag = WAVE_FORMAT_PCM;
    target.nChannels = static_cast<WORD>(s.shape.channels);
    target.nSamplesPerSec = static_cast<DWORD>(s.shape.sampleRate);
    target.wBitsPerSample = 16;
    target.nBlockAlign = static_cast<WORD>(2 * s.shape.channels);
    target.nAvgBytesPerSec = target.nSamplesPerSec * target.nBlockAlign;
    // Without NONREALTIME, the system refuses a codec that cannot promise to keep up with real
    // time, which does not matter here.
    const MMRESULT opened = acmStreamOpen(&s.stream, nullptr, reinterpret_cast<WAVEFORMATEX*>(s.format.data()),
                                          &target, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME);
    if (opened != MMSYSERR_NOERROR) {
        // Keeps the destructor from closing a stream that never opened.
        s.stream = nullptr;
        return fail("not supported on this system: " + codingName(s.tag));
    }
    return {};
}

// More coded bytes from the file into `source`; false at the data's end.
Result<bool> fillSource(State& s) {
    const std::uint64_t left = s.coded.dataBytes - std::min(s.fileAt, s.coded.dataBytes);
    if (left == 0) return false;
    // Whole blocks per read: for GSM's 65 bytes, 16384 / 65 * 65 = 16380, or 252 blocks. The max
    // keeps one full block when a block is larger than 16384 bytes.
    const std::size_t chunk = s.framesPerBlock > 0 ? std::max<std::size_t>(s.blockAlign, 16384 / s.blockAlign * s.blockAlign)
                                                   : 16384;
    const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, left));
    const std::size_t had = s.source.size();
    s.source.resize(had + take);
    auto got = s.file.readAt(s.coded.dataOffset + s.fileAt,
                             std::span<char>(reinterpret_cast<char*>(s.source.data() + had), take));
    if (!got) return std::unexpected(got.error());
    // A read may give fewer bytes than asked for, so `source` shrinks to what arrived. None at all
    // counts as the end, even when the header promised more data.
    s.source.resize(had + *got);
    s.fileAt += *got;
    return *got > 0;
}

// Appends each sample to `pending` as 16 bits, channels staying interleaved as they come.
void rescale(State& s, const unsigned char* bytes, std::size_t count) {
    const std::size_t width = s.bits / 8;
    for (std::size_t at = 0; at + width <= count; at += width) {
        std::int32_t value = 0;
        if (s.tag == tagFloat) {
            double x = 0;
            if (width == 4) {
                float f;
                std::memcpy(&f, bytes + at, 4);
                x = f;
            } else {
                std::memcpy(&x, bytes + at, 8);
            }
            // NaN passes through clamp unchanged, and lround has no defined result for it, so it
            // becomes silence.
            if (std::isnan(x)) x = 0;
            // Full scale maps to 32767 on both sides: 1.0 gives 32767, -1.0 gives -32767 and 0.5
            // gives 16384.
            value = static_cast<std::int32_t>(std::lround(std::clamp(x, -1.0, 1.0) * 32767.0));
        } else if (width == 1) {
            // 8-bit WAV samples are unsigned around 128: 128 gives 0, 255 gives 32512 and 0 gives
            // -32768.
            value = (static_cast<std::int32_t>(bytes[at]) - 128) * 256;
        } else {
            // The two highest bytes of a little-endian sample.
            value = static_cast<std::int16_t>(bytes[at + width - 2] | bytes[at + width - 1] << 8);
        }
        s.pending.push_back(static_cast<std::int16_t>(value));
    }
}

// Decodes what `source` holds into `pending`.
Result<void> decodeSource(State& s, bool last) {
    if (s.direct()) {
        // Bytes of an unfinished block stay in `source` until the next fill completes it; at the
        // data's end they are left out.
        const std::size_t whole = s.source.size() / s.blockAlign * s.blockAlign;
        rescale(s, s.source.data(), whole);
        s.source.erase(s.source.begin(), s.source.begin() + static_cast<std::ptrdiff_t>(whole));
        return {};
    }
    DWORD outBytes = 0;
    // When the codec gives no size, a generous guess is used. 16380 bytes of GSM decode to 252 *
    // 640 = 161280 bytes, and the guess allows 16380 * 16 + 65536 = 327616.
    if (acmStreamSize(s.stream, static_cast<DWORD>(s.source.size()), &outBytes, ACM_STREAMSIZEF_SOURCE) !=
            MMSYSERR_NOERROR ||
        outBytes == 0)
        outBytes = static_cast<DWORD>(s.source.size() * 16 + 65536);
    std::vector<unsigned char> out(outBytes);
    ACMSTREAMHEADER header{};
    header.cbStruct = sizeof header;
    header.pbSrc = s.source.data();
    header.cbSrcLength = static_cast<DWORD>(s.source.size());
    header.pbDst = out.data();
    header.cbDstLength = outBytes;
    if (acmStreamPrepareHeader(s.stream, &header, 0) != MMSYSERR_NOERROR) return fail("decode: codec refused a buffer");
    // Before the end the codec takes whole blocks only, and what it leaves stays in `source`. The
    // last call lets it use up a partial block and flush what it holds.
    DWORD flags = last ? ACM_STREAMCONVERTF_END : ACM_STREAMCONVERTF_BLOCKALIGN;
    if (s.restart) flags |= ACM_STREAMCONVERTF_START;
    const MMRESULT converted = acmStreamConvert(s.stream, &header, flags);
    // Done before the result is checked, because a prepared header must be released on failure
    // too, while its buffers still exist.
    acmStreamUnprepareHeader(s.stream, &header, 0);
    if (converted != MMSYSERR_NOERROR) return fail("decode: the codec failed");
    s.restart = false;
    const std::size_t samples = header.cbDstLengthUsed / 2;
    const std::size_t had = s.pending.size();
    s.pending.resize(had + samples);
    std::memcpy(s.pending.data() + had, out.data(), samples * 2);
    // Only the bytes the codec consumed are removed; the rest goes in front of the next fill.
    const std::size_t used = std::min<std::size_t>(header.cbSrcLengthUsed, s.source.size());
    s.source.erase(s.source.begin(), s.source.begin() + static_cast<std::ptrdiff_t>(used));
    // If the codec neither consumed nor produced anything, the bytes are dropped; otherwise they
    // would be offered again, along with more, at every fill.
    if (last || (used == 0 && samples == 0)) s.source.clear();
    return {};
}

}  // namespace

AudioDecoder::AudioDecoder(std::unique_ptr<State> state) : state_(std::move(state)) {}
// The move operations and destructor are defined here because unique_ptr needs the complete State
// to delete it.
AudioDecoder::AudioDecoder(AudioDecoder&&) noexcept = default;
AudioDecoder& AudioDecoder::operator=(AudioDecoder&&) noexcept = default;
AudioDecoder::~AudioDecoder() = default;

Result<AudioDecoder> AudioDecoder::open(const std::string& path, const CodedAudio& coded) {
    // The fixed fields end at byte 16, so this check covers the le16 reads at offsets 0 to 14
    // below.
    if (coded.formatChunk.size() < 16) return fail("decode " + path + ": no audio format");
    auto reader = FileReader::open(path);
    if (!reader) return std::unexpected(reader.error());
    if (!reader->seekable()) return fail("open " + path + ": not a regular file");
    auto s = std::make_unique<State>(std::move(*reader));
    s->coded = coded;
    const std::string& fmt = coded.formatChunk;
    s->tag = le16(fmt, 0);
    s->shape.channels = le16(fmt, 2);
    // The rate is a 32-bit field read in two halves: 96000 is 30464 in the low half plus 1 *
    // 65536. Values too large for an int turn negative and are refused below.
    s->shape.sampleRate = static_cast<int>(le16(fmt, 4) | static_cast<std::uint32_t>(le16(fmt, 6)) << 16);
    // At least 1, since block sizes and counts are divided by it.
    s->blockAlign = std::max<std::uint16_t>(1, le16(fmt, 12));
    s->bits = le16(fmt, 14);
    s->shape.frames = coded.frames;
    // An extensible format keeps its real coding in the first two bytes of the subformat GUID, at
    // offset 24. It replaces the tag before the choice between rescaling and a codec.
    if (s->tag == tagExtensible && fmt.size() >= 26) s->tag = le16(fmt, 24);
    if (s->shape.channels <= 0 || s->shape.sampleRate <= 0) return fail("decode " + path + ": no audio format");

    if (s->direct()) {
        // rescale steps through whole bytes, and decodeSource cuts at blocks, so a block has to be
        // exactly one frame: 24-bit stereo needs 2 * 3 = 6 bytes. This also keeps whole frames in
        // `pending`.
        if (s->bits % 8 != 0 || s->bits == 0 || s->blockAlign != s->shape.channels * (s->bits / 8))
            return fail("not supported on this system: " + std::to_string(s->bits) + "-bit samples");
        s->framesPerBlock = 1;
    } else {
        // The codec takes the chunk as a WAVEFORMATEX: cbSize says how many
        // extra bytes follow the first 18.
        s->format.assign(fmt.begin(), fmt.end());
        if (s->format.size() < 18) s->format.resize(18, 0);
        const std::size_t extra = s->format.size() - 18;
        s->format[16] = static_cast<unsigned char>(extra & 0xFF);
        s->format[17] = static_cast<unsigned char>(extra >> 8);
        if (s->tag == tagExtensible) {
            // The codec wants the plain tag; the extension's bytes stay out.
            s->format.resize(18);
            s->format[0] = static_cast<unsigned char>(s->tag & 0xFF);
            s->format[1] = static_cast<unsigned char>(s->tag >> 8);
            s->format[16] = s->format[17] = 0;
        }
        // seek turns frames into file offsets with this number. GSM has a fixed 320, the ADPCM
        // codings state theirs at offset 18, and the default works it out: G.711 stereo with
        // 2-byte blocks gives 8 * 2 / 8 / 2 = 1.
        switch (s->tag) {
            case 0x0031: s->framesPerBlock = 320; break;
            case 0x0011:
            case 0x0002: s->framesPerBlock = fmt.size() >= 20 ? le16(fmt, 18) : 0; break;
            case 0x0055: s->framesPerBlock = 0; break;
            default: s->framesPerBlock = 8U * s->blockAlign / std::max<std::uint16_t>(1, s->bits) / s->shape.channels;
        }
        // 0 is kept for MPEG, where seek decodes from the start; any other coding needs a real
        // count.
        if (s->tag != 0x0055 && s->framesPerBlock == 0) return fail("decode " + path + ": no samples per block");
        if (auto opened = openCodec(*s); !opened) return std::unexpected(opened.error());
    }
    return AudioDecoder(std::move(s));
}

const DecodedShape& AudioDecoder::shape() const { return state_->shape; }

Result<void> AudioDecoder::seek(std::uint64_t frame) {
    State& s = *state_;
    frame = std::min(frame, s.shape.frames);
    // From a few blocks before the one that holds the frame, so that a codec
    // whose state runs across blocks (GSM 6.10) has settled; MPEG from the start.
    constexpr std::uint64_t settleBlocks = 64;
    // Frame 100000 of GSM lies in block 312, so decoding starts at block 248: fileAt is 248 * 65 =
    // 16120, and 100000 - 248 * 320 = 20640 frames are dropped. With framesPerBlock 0 the block is
    // 0 and all frames before the wanted one are dropped.
    std::uint64_t block = s.framesPerBlock > 0 ? frame / s.framesPerBlock : 0;
    block = block > settleBlocks ? block - settleBlocks : 0;
    s.fileAt = block * s.blockAlign;
    s.skipFrames = frame - block * s.framesPerBlock;
    // Both buffers hold audio from the old position, which must not mix with what is read next.
    s.source.clear();
    s.pending.clear();
    s.pendingAt = 0;
    s.sourceEnded = false;
    s.restart = true;
    return {};
}

Result<std::size_t> AudioDecoder::read(std::span<std::int16_t> into) {
    State& s = *state_;
    const auto channels = static_cast<std::size_t>(s.shape.channels);
    // A span shorter than one frame makes this 0, and the result then looks like the end of the
    // audio.
    const std::size_t wanted = into.size() / channels;
    std::size_t done = 0;
    while (done < wanted) {
        if (s.pendingAt < s.pending.size()) {
            const std::size_t available = (s.pending.size() - s.pendingAt) / channels;
            // Frames before the seek target are dropped here, over several fills if needed. For
            // 20640 frames to skip and a batch of 80640, the whole skip is used up and 60000
            // frames are left to hand out.
            const std::size_t skip = static_cast<std::size_t>(std::min<std::uint64_t>(s.skipFrames, available));
            s.pendingAt += skip * channels;
            s.skipFrames -= skip;
            const std::size_t take = std::min(wanted - done, available - skip);
            std::copy_n(s.pending.begin() + static_cast<std::ptrdiff_t>(s.pendingAt), take * channels,
                        into.begin() + static_cast<std::ptrdiff_t>(done * channels));
            s.pendingAt += take * channels;
            done += take;
            continue;
        }
        s.pending.clear();
        s.pendingAt = 0;
        // Checked only after `pending` has run empty, so samples from the final decode still reach
        // the caller.
        if (s.sourceEnded) break;
        auto more = fillSource(s);
        if (!more) return std::unexpected(more.error());
        // The end is noted before decoding, so that bytes left in `source` go through decodeSource
        // once more as the last piece.
        if (!*more) s.sourceEnded = true;
        if (s.source.empty()) continue;
        if (auto decoded = decodeSource(s, s.sourceEnded); !decoded) return std::unexpected(decoded.error());
    }
    return done;
}

}  // namespace quellin::platform
