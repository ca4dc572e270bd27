// libsndfile reads the file through the platform's FileReader, so devices
// and pipes are refused as everywhere else and the file is opened once.
//
// libsndfile cannot seek in every coding: GSM 6.10 and G.72x report
// themselves unseekable. For those a seek opens the decoder anew on a view
// of the file: a WAV header made of the file's own format chunk, then the
// coded data from a block shortly before the wanted frame. Decoding those
// blocks first lets the codec's state settle before the frames asked for.
#include <dlfcn.h>
#include <sndfile.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/library_symbol_posix.hpp"
#include "platform/audio_decoder.hpp"
#include "platform/file_reader.hpp"

namespace quellin::platform {
namespace {

// libsndfile is loaded at the first decoding, not when the program starts: it
// brings a dozen codec libraries, and a start under a tight address-space
// limit must still get as far as saying why it cannot go on.
struct Sndfile {
    decltype(&::sf_open_virtual) openVirtual = nullptr;
    decltype(&::sf_close) close = nullptr;
    decltype(&::sf_readf_short) readShort = nullptr;
    decltype(&::sf_readf_float) readFloat = nullptr;
    decltype(&::sf_seek) seek = nullptr;
    decltype(&::sf_strerror) strerror = nullptr;
};

const Sndfile* sndfile() {
    static const Sndfile* const loaded = []() -> const Sndfile* {
        void* library = dlopen("libsndfile.so.1", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return nullptr;
        static Sndfile functions;
        const bool all = findSymbol(library, "sf_open_virtual", functions.openVirtual) &&
                         findSymbol(library, "sf_close", functions.close) &&
                         findSymbol(library, "sf_readf_short", functions.readShort) &&
                         findSymbol(library, "sf_readf_float", functions.readFloat) &&
                         findSymbol(library, "sf_seek", functions.seek) && findSymbol(library, "sf_strerror", functions.strerror);
        return all ? &functions : nullptr;
    }();
    return loaded;
}

}  // namespace

struct AudioDecoder::State {
    FileReader file;
    CodedAudio coded;
    std::string path;
    // What libsndfile sees: `header`, then the file from `start` on (the whole
    // file when the header is empty).
    std::string header;
    std::uint64_t start = 0;
    std::uint64_t length = 0;
    std::uint64_t position = 0;  // libsndfile's read offset in that view
    SNDFILE* sound = nullptr;
    bool seekable = false;
    bool atEnd = false;  // seeked to the last frame's end, which some codings refuse
    std::uint64_t frame = 0;  // the next frame a read gives
    // libsndfile asks for a block at a time (65 bytes of GSM); file bytes
    // are read ahead in pieces of this size.
    std::vector<char> cache = std::vector<char>(64 * 1024);
    std::uint64_t cacheAt = 0;
    std::size_t cacheBytes = 0;
    bool floating = false;  // decoded as -1..1 floats, scaled here
    std::vector<float> floats;
    DecodedShape shape;

    explicit State(FileReader reader) : file(std::move(reader)) {}
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() { closeSound(); }
    void closeSound() {
        if (sound) sndfile()->close(sound);
        sound = nullptr;
    }
};

namespace {

using State = AudioDecoder::State;

sf_count_t viewLength(void* user) { return static_cast<sf_count_t>(static_cast<State*>(user)->length); }

sf_count_t viewSeek(sf_count_t offset, int whence, void* user) {
    auto* state = static_cast<State*>(user);
    sf_count_t target = offset;
    if (whence == SEEK_CUR) target = static_cast<sf_count_t>(state->position) + offset;
    else if (whence == SEEK_END) target = static_cast<sf_count_t>(state->length) + offset;
    if (target < 0) return -1;
    state->position = static_cast<std::uint64_t>(target);
    return target;
}

sf_count_t viewRead(void* into, sf_count_t count, void* user) {
    auto* state = static_cast<State*>(user);
    if (count <= 0 || state->position >= state->length) return 0;
    auto* out = static_cast<char*>(into);
    std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(count), state->length - state->position));
    std::size_t done = 0;
    if (state->position < state->header.size()) {
        const std::size_t take = std::min(wanted, state->header.size() - static_cast<std::size_t>(state->position));
        std::memcpy(out, state->header.data() + state->position, take);
        done = take;
    }
    while (done < wanted) {
        const std::uint64_t at = state->start + (state->position + done - state->header.size());
        if (at < state->cacheAt || at >= state->cacheAt + state->cacheBytes) {
            if (wanted - done >= state->cache.size()) {
                auto got = state->file.readAt(at, std::span<char>(out + done, wanted - done));
                if (got) done += *got;
                break;
            }
            auto got = state->file.readAt(at, state->cache);
            state->cacheAt = at;
            state->cacheBytes = got ? *got : 0;
            if (state->cacheBytes == 0) break;
        }
        const std::size_t from = static_cast<std::size_t>(at - state->cacheAt);
        const std::size_t take = std::min(wanted - done, state->cacheBytes - from);
        std::memcpy(out + done, state->cache.data() + from, take);
        done += take;
    }
    state->position += done;
    return static_cast<sf_count_t>(done);
}

sf_count_t viewWrite(const void*, sf_count_t, void*) { return 0; }

sf_count_t viewTell(void* user) { return static_cast<sf_count_t>(static_cast<State*>(user)->position); }

SF_VIRTUAL_IO viewIo = {viewLength, viewSeek, viewRead, viewWrite, viewTell};

Result<SF_INFO> openSound(State& state) {
    state.closeSound();
    state.position = 0;
    SF_INFO info{};
    if (sndfile() == nullptr)
        return fail("decode " + state.path + ": libsndfile.so.1 could not be loaded",
                    std::make_error_code(std::errc::not_supported));
    state.sound = sndfile()->openVirtual(&viewIo, SFM_READ, &info, &state);
    if (!state.sound) return fail("decode " + state.path + ": " + sndfile()->strerror(nullptr));
    return info;
}

void put32(std::string& out, std::uint64_t value) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint16_t le16(const std::string& b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

// Frames in one block of the coded data, from the format chunk.
std::uint64_t framesPerBlock(const CodedAudio& coded) {
    const std::string& fmt = coded.formatChunk;
    const std::uint16_t tag = le16(fmt, 0);
    const std::uint16_t channels = std::max<std::uint16_t>(1, le16(fmt, 2));
    const std::uint16_t align = le16(fmt, 12);
    const std::uint16_t bits = le16(fmt, 14);
    if (tag == 0x0031) return 320;
    if ((tag == 0x0011 || tag == 0x0002) && fmt.size() >= 20) return le16(fmt, 18);
    if (bits > 0) return 8ULL * align / bits / channels;
    return 0;
}

}  // namespace

AudioDecoder::AudioDecoder(std::unique_ptr<State> state) : state_(std::move(state)) {}
AudioDecoder::AudioDecoder(AudioDecoder&&) noexcept = default;
AudioDecoder& AudioDecoder::operator=(AudioDecoder&&) noexcept = default;
AudioDecoder::~AudioDecoder() = default;

Result<AudioDecoder> AudioDecoder::open(const std::string& path, const CodedAudio& coded) {
    auto reader = FileReader::open(path);
    if (!reader) return std::unexpected(reader.error());
    if (!reader->seekable()) return fail("open " + path + ": not a regular file");
    auto state = std::make_unique<State>(std::move(*reader));
    state->coded = coded;
    state->path = path;
    state->length = state->file.size();
    if (coded.mpeg && coded.dataBytes > 0) {
        // The frames alone: the decoder would report the text around them.
        state->start = coded.dataOffset;
        state->length = coded.dataBytes;
    }
    auto info = openSound(*state);
    if (!info) return std::unexpected(info.error());
    if (info->channels <= 0 || info->samplerate <= 0 || info->frames < 0)
        return fail("decode " + path + ": the decoder reports no audio");
    state->seekable = info->seekable != 0;
    // Float and MPEG audio come as -1..1. libsndfile would turn them into
    // integers unscaled, or scaled by the file's peak, which it finds by
    // reading the whole file; they are scaled here instead.
    switch (info->format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_FLOAT:
        case SF_FORMAT_DOUBLE:
        case SF_FORMAT_MPEG_LAYER_I:
        case SF_FORMAT_MPEG_LAYER_II:
        case SF_FORMAT_MPEG_LAYER_III:
        case SF_FORMAT_VORBIS:
        case SF_FORMAT_OPUS: state->floating = true; break;
        default: break;
    }
    state->shape = {info->channels, info->samplerate, static_cast<std::uint64_t>(info->frames)};
    // libsndfile counts a block that the data chunk's padding byte begins;
    // the header's own count stops at the last whole block.
    if (!coded.mpeg && coded.frames > 0) state->shape.frames = std::min(state->shape.frames, coded.frames);
    return AudioDecoder(std::move(state));
}

const DecodedShape& AudioDecoder::shape() const { return state_->shape; }

Result<void> AudioDecoder::seek(std::uint64_t frame) {
    State& s = *state_;
    frame = std::min(frame, s.shape.frames);
    s.frame = frame;
    s.atEnd = frame == s.shape.frames;
    if (s.atEnd) return {};
    if (s.seekable) {
        if (sndfile()->seek(s.sound, static_cast<sf_count_t>(frame), SEEK_SET) < 0)
            return fail("seek " + s.path + ": " + sndfile()->strerror(s.sound));
        return {};
    }
    const std::uint64_t perBlock = s.coded.mpeg || s.coded.formatChunk.size() < 16 ? 0 : framesPerBlock(s.coded);
    const std::uint16_t align = perBlock > 0 ? le16(s.coded.formatChunk, 12) : 0;
    // GSM 6.10's state runs across blocks; on call audio it was measured
    // equal to a whole decode from about 48 blocks on (2 s at 8 kHz).
    constexpr std::uint64_t settleBlocks = 64;
    std::uint64_t block = perBlock > 0 ? frame / perBlock : 0;
    block = block > settleBlocks ? block - settleBlocks : 0;
    if (block == 0) {
        // From the start: the file as it is (the frames alone for MPEG).
        s.header.clear();
        const bool framesOnly = s.coded.mpeg && s.coded.dataBytes > 0;
        s.start = framesOnly ? s.coded.dataOffset : 0;
        s.length = framesOnly ? s.coded.dataBytes : s.file.size();
    } else {
        const std::uint64_t skipped = block * align;
        const std::uint64_t dataBytes = s.coded.dataBytes - std::min(skipped, s.coded.dataBytes);
        s.header = "RIFF";
        put32(s.header, 4 + 8 + s.coded.formatChunk.size() + (s.coded.formatChunk.size() & 1) + 8 + dataBytes);
        s.header += "WAVEfmt ";
        put32(s.header, s.coded.formatChunk.size());
        s.header += s.coded.formatChunk;
        if (s.coded.formatChunk.size() & 1) s.header += '\0';
        s.header += "data";
        put32(s.header, dataBytes);
        s.start = s.coded.dataOffset + skipped;
        s.length = s.header.size() + dataBytes;
    }
    if (auto info = openSound(s); !info) return std::unexpected(info.error());
    // Decode and drop the frames before the one asked for.
    std::uint64_t drop = frame - block * perBlock;
    std::vector<short> scrap(4096 * static_cast<std::size_t>(s.shape.channels));
    while (drop > 0) {
        const auto take = static_cast<sf_count_t>(std::min<std::uint64_t>(drop, 4096));
        const sf_count_t got = sndfile()->readShort(s.sound, scrap.data(), take);
        if (got <= 0) {
            s.atEnd = true;
            break;
        }
        drop -= static_cast<std::uint64_t>(got);
    }
    return {};
}

Result<std::size_t> AudioDecoder::read(std::span<std::int16_t> into) {
    State& s = *state_;
    const auto channels = static_cast<std::size_t>(s.shape.channels);
    const auto frames = static_cast<sf_count_t>(
        std::min<std::uint64_t>(into.size() / channels, s.shape.frames - std::min(s.frame, s.shape.frames)));
    if (frames == 0 || s.atEnd) return 0;
    sf_count_t got = 0;
    if (!s.floating) {
        got = sndfile()->readShort(s.sound, into.data(), frames);
    } else {
        s.floats.resize(static_cast<std::size_t>(frames) * channels);
        got = sndfile()->readFloat(s.sound, s.floats.data(), frames);
        for (std::size_t i = 0; got > 0 && i < static_cast<std::size_t>(got) * channels; ++i) {
            const float x = s.floats[i];
            into[i] = x != x ? 0 : static_cast<std::int16_t>(std::lrint(std::clamp(x, -1.0f, 1.0f) * 32767.0f));
        }
    }
    if (got < 0) return fail("decode " + s.path + ": " + sndfile()->strerror(s.sound));
    s.frame += static_cast<std::uint64_t>(got);
    return static_cast<std::size_t>(got);
}

}  // namespace quellin::platform
