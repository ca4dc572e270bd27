/*
 * Encodes 16-bit samples with libsndfile into a string instead of a file on disk, then adds the
 * recorder's text. encodeRecording looks up the format in the codings table, lets libsndfile write
 * through the memory callbacks into a MemoryFile, and closes the handle before it uses the bytes.
 * WAV results then pass through placeTextInWav, while MP3 gets the text simply joined on at both
 * ends. parseCodings reads the same table to turn option text into codings.
 */
#include "coded_audio.hpp"

#include <sndfile.h>

#include <algorithm>
#include <cstring>

namespace quellin::sample {
namespace {

struct Coding {
    const char* name;
    SampleCoding coding;
    int format;
};

// Each SampleCoding needs a row, because encodeRecording uses its lookup result without testing
// for the end. The names must match codingNames, and the row order is the order that "all" gives.
constexpr Coding codings[] = {
    {"pcm16", SampleCoding::Pcm16, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
    {"pcm8", SampleCoding::Pcm8, SF_FORMAT_WAV | SF_FORMAT_PCM_U8},
    {"alaw", SampleCoding::ALaw, SF_FORMAT_WAV | SF_FORMAT_ALAW},
    {"ulaw", SampleCoding::MuLaw, SF_FORMAT_WAV | SF_FORMAT_ULAW},
    {"ima", SampleCoding::ImaAdpcm, SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM},
    {"msadpcm", SampleCoding::MsAdpcm, SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM},
    {"gsm", SampleCoding::Gsm610, SF_FORMAT_WAV | SF_FORMAT_GSM610},
    {"mp3", SampleCoding::Mp3, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
};

// A file in memory for libsndfile to write.
struct MemoryFile {
    std::string bytes;
    // Shared by reads and writes, as in an ordinary file; it may lie beyond the end of bytes after
    // a seek.
    sf_count_t position = 0;
};

sf_count_t memoryLength(void* user) { return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size()); }
sf_count_t memorySeek(sf_count_t offset, int whence, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    // SEEK_SET needs no branch, since the offset is then already the target.
    sf_count_t target = offset;
    if (whence == SEEK_CUR) target += file->position;
    else if (whence == SEEK_END) target += static_cast<sf_count_t>(file->bytes.size());
    if (target < 0) return -1;
    file->position = target;
    return target;
}
sf_count_t memoryRead(void* into, sf_count_t count, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    const auto size = static_cast<sf_count_t>(file->bytes.size());
    // Clamped at both ends: a read near the end is cut short, and one from beyond the end returns
    // 0 rather than a negative count.
    const sf_count_t take = std::max<sf_count_t>(0, std::min(count, size - file->position));
    std::memcpy(into, file->bytes.data() + file->position, static_cast<std::size_t>(take));
    file->position += take;
    return take;
}
sf_count_t memoryWrite(const void* from, sf_count_t count, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    const auto end = static_cast<std::size_t>(file->position + count);
    // The string grows only when the write passes its end, so going back to rewrite a header
    // leaves the audio behind it in place. With 12 bytes held, writing 8 at position 10 overwrites
    // two and grows the string to 18.
    if (file->bytes.size() < end) file->bytes.resize(end);
    std::memcpy(file->bytes.data() + file->position, from, static_cast<std::size_t>(count));
    file->position += count;
    return count;
}
sf_count_t memoryTell(void* user) { return static_cast<MemoryFile*>(user)->position; }

std::uint32_t le32(const std::string& b, std::size_t at) {
    std::uint32_t value = 0;
    // Starts at the highest byte, so 10 00 00 00 in hex reads as 16. The unsigned cast stops bytes
    // from 0x80 up being sign-extended into the higher bits.
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return value;
}
void putU32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}
std::string chunk(const char* id, const std::string& body) {
    std::string out(id, 4);
    putU32(out, static_cast<std::uint32_t>(body.size()));
    out += body;
    // The pad byte is not counted in the size field: a 5-byte body takes 14 bytes in all, yet its
    // size says 5.
    if (body.size() % 2 != 0) out += '\0';
    return out;
}

// The text goes into "note" chunks before and after the data chunk; the
// RIFF size is made to cover them.
std::string placeTextInWav(const std::string& wav, const CallText& text) {
    // The first chunk follows "RIFF", the size and "WAVE", 4 bytes each.
    std::size_t at = 12;
    // Steps over each chunk by its 8-byte head, its body and the pad byte of an odd body. A
    // 16-byte "fmt " chunk at 12 leads to 36.
    while (at + 8 <= wav.size() && std::memcmp(wav.data() + at, "data", 4) != 0)
        at += 8 + le32(wav, at + 4) + (le32(wav, at + 4) & 1);
    std::string out = wav.substr(0, at);
    if (!text.beforeAudio.empty()) out += chunk("note", text.beforeAudio);
    out += wav.substr(at);
    if (!text.afterAudio.empty()) out += chunk("note", text.afterAudio);
    // The RIFF size leaves out its own 8-byte head. It must be computed after both notes are in,
    // or readers would stop short of the last one.
    const auto riff = static_cast<std::uint32_t>(out.size() - 8);
    for (int i = 0; i < 4; ++i) out[4 + static_cast<std::size_t>(i)] = static_cast<char>((riff >> (8 * i)) & 0xFF);
    return out;
}

}  // namespace

Result<std::vector<SampleCoding>> parseCodings(std::string_view text) {
    std::vector<SampleCoding> chosen;
    if (text == "all") {
        for (const Coding& c : codings) chosen.push_back(c.coding);
        return chosen;
    }
    // Takes one name per pass: "pcm16,gsm" gives pcm16, then gsm. Repeated names are kept, which
    // gives that coding more turns. "all" counts only as the whole text, so "all,gsm" is refused.
    while (!text.empty()) {
        const auto comma = text.find(',');
        const std::string_view name = text.substr(0, comma);
        const auto found = std::find_if(std::begin(codings), std::end(codings),
                                        [&](const Coding& c) { return name == c.name; });
        if (found == std::end(codings))
            return fail("unknown coding " + std::string(name) + " (known: " + codingNames + ", all)");
        chosen.push_back(found->coding);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    }
    if (chosen.empty()) return fail("--codings needs at least one coding");
    return chosen;
}

Result<std::string> encodeRecording(SampleCoding coding, std::span<const std::int16_t> samples,
                                    const CallText& text) {
    const auto found = std::find_if(std::begin(codings), std::end(codings),
                                    [&](const Coding& c) { return c.coding == coding; });
    SF_INFO info{};
    info.samplerate = 8000;
    info.channels = 1;
    info.format = found->format;
    // Support depends on how the library was built, MP3 above all, so this is asked before opening
    // to give a clearer message.
    if (!sf_format_check(&info)) return fail(std::string("this libsndfile cannot write ") + found->name);
    MemoryFile file;
    SF_VIRTUAL_IO io = {memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};
    SNDFILE* sound = sf_open_virtual(&io, SFM_WRITE, &info, &file);
    // With no handle to ask, a null argument makes sf_strerror report the failed open.
    if (!sound) return fail(std::string("cannot encode ") + found->name + ": " + sf_strerror(nullptr));
    if (coding == SampleCoding::Mp3) {
        // Speech at 8 kHz: a low constant bit rate, as recorders use.
        double compression = 0.9;
        // Both settings must be made before the first samples are written.
        sf_command(sound, SFC_SET_COMPRESSION_LEVEL, &compression, sizeof compression);
        int mode = SF_BITRATE_MODE_CONSTANT;
        sf_command(sound, SFC_SET_BITRATE_MODE, &mode, sizeof mode);
    }
    const sf_count_t written = sf_writef_short(sound, samples.data(), static_cast<sf_count_t>(samples.size()));
    // Closing flushes what the encoder still holds and completes the header, so file.bytes is not
    // final until here. It also comes before the checks so that a failed write still releases the
    // handle.
    const int closed = sf_close(sound);
    if (written != static_cast<sf_count_t>(samples.size()) || closed != 0)
        return fail(std::string("cannot encode ") + found->name);
    if (coding == SampleCoding::Mp3) return text.beforeAudio + file.bytes + text.afterAudio;
    return placeTextInWav(file.bytes, text);
}

}  // namespace quellin::sample
