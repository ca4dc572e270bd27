#include "audio_file.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace quellin::sample {
namespace {

constexpr int sampleRate = 8000;

void putU32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}
void putU16(std::string& out, std::uint16_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

void putChunk(std::string& out, const char* id, const std::string& body) {
    out.append(id, 4);
    putU32(out, static_cast<std::uint32_t>(body.size()));
    out += body;
    if (body.size() % 2 != 0) out += '\0';  // chunks are word aligned
}

// A period of a two-tone signal with a little noise; long files repeat it,
// which keeps generating two gigabytes fast.
std::vector<std::int16_t> toneBlock(Random& random, std::size_t samples) {
    const double first = static_cast<double>(random.between(300, 700));
    const double second = static_cast<double>(random.between(800, 1400));
    std::vector<std::int16_t> block(samples);
    for (std::size_t i = 0; i < samples; ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        const double envelope = 0.55 + 0.45 * std::sin(2 * std::numbers::pi * 0.5 * t);
        double value = 6000 * std::sin(2 * std::numbers::pi * first * t) +
                       3000 * std::sin(2 * std::numbers::pi * second * t);
        value = value * envelope + static_cast<double>(random.between(-400, 400));
        block[i] = static_cast<std::int16_t>(std::clamp(value, -32767.0, 32767.0));
    }
    return block;
}

std::string pcmData(Random& random, std::int64_t bytes) {
    std::string data;
    if (bytes <= 0) return data;
    data.reserve(static_cast<std::size_t>(bytes));
    // No more of the period than the file takes (the same bytes either way):
    // half a million short recordings are then written in well under a minute.
    const auto block = toneBlock(random, static_cast<std::size_t>(std::min<std::int64_t>(2 * sampleRate, (bytes + 1) / 2)));
    const auto* raw = reinterpret_cast<const char*>(block.data());
    const auto blockBytes = static_cast<std::int64_t>(block.size() * sizeof(std::int16_t));
    for (std::int64_t written = 0; written < bytes;) {
        const std::int64_t take = std::min(blockBytes, bytes - written);
        data.append(raw, static_cast<std::size_t>(take));
        written += take;
    }
    return data;
}

}  // namespace

Result<std::string> makeCodedRecording(Random& random, const AudioShape& shape, const CallText& text,
                                       SampleCoding coding) {
    const auto block = toneBlock(random, 2 * sampleRate);
    std::vector<std::int16_t> samples(static_cast<std::size_t>(std::max(0, shape.seconds)) * sampleRate);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = block[i % block.size()];
    return encodeRecording(coding, samples, text);
}

std::string makeWav(Random& random, const AudioShape& shape, const CallText& text, Playability playability) {
    constexpr std::int64_t headerBytes = 44 + 16;  // RIFF, fmt and chunk heads
    std::int64_t audioBytes = 2LL * sampleRate * shape.seconds;
    if (shape.padToBytes > 0) {
        const auto textBytes = static_cast<std::int64_t>(text.beforeAudio.size() + text.afterAudio.size());
        audioBytes = std::max<std::int64_t>(0, shape.padToBytes - headerBytes - textBytes);
    }
    audioBytes -= audioBytes % 2;

    std::string body = "WAVE";
    std::string format;
    // GSM 6.10, which browsers do not decode; its "audio" is then noise.
    putU16(format, playability == Playability::UnsupportedCodec ? 0x31 : 1);
    putU16(format, 1);               // mono
    putU32(format, sampleRate);
    putU32(format, sampleRate * 2);  // bytes per second
    putU16(format, 2);               // block align
    putU16(format, 16);              // bits per sample
    putChunk(body, "fmt ", format);
    if (!text.beforeAudio.empty()) putChunk(body, "note", text.beforeAudio);
    putChunk(body, "data", pcmData(random, audioBytes));
    if (!text.afterAudio.empty()) putChunk(body, "note", text.afterAudio);

    std::string file = "RIFF";
    putU32(file, static_cast<std::uint32_t>(body.size()));
    file += body;
    if (playability == Playability::Truncated) {
        // Cut inside the format chunk, as a recorder that lost power leaves
        // it; the metadata it wrote last survives.
        file.resize(24);
        file += text.afterAudio;
    }
    return file;
}

std::string makeRandomBytes(Random& random, std::int64_t fileBytes, const CallText& text) {
    const std::string& tail = text.afterAudio;
    const auto fill = static_cast<std::size_t>(
        std::max<std::int64_t>(0, fileBytes - static_cast<std::int64_t>(text.beforeAudio.size() + tail.size())));
    std::string file = text.beforeAudio;
    file.reserve(file.size() + fill + tail.size());
    for (std::size_t i = 0; i < fill; i += 8) {
        std::uint64_t bits = random.next();
        for (std::size_t b = 0; b < 8 && i + b < fill; ++b, bits >>= 8) file += static_cast<char>(bits & 0xFF);
    }
    return file + tail;
}

std::string makeMp3(const AudioShape& shape, const CallText& text) {
    // MPEG-1 Layer III, 32 kbit/s, 44.1 kHz, mono, no CRC: 104-byte frames
    // whose zeroed side information decodes as silence.
    constexpr std::size_t frameBytes = 104;
    constexpr double framesPerSecond = 44100.0 / 1152.0;
    std::string frame(frameBytes, '\0');
    frame[0] = static_cast<char>(0xFF);
    frame[1] = static_cast<char>(0xFB);
    frame[2] = static_cast<char>(0x10);
    frame[3] = static_cast<char>(0xC0);
    std::size_t frames = std::max<std::size_t>(1, static_cast<std::size_t>(shape.seconds * framesPerSecond));
    if (shape.padToBytes > 0) frames = std::max<std::size_t>(1, static_cast<std::size_t>(shape.padToBytes) / frameBytes);
    std::string file = text.beforeAudio;
    file.reserve(frames * frameBytes + text.afterAudio.size());
    for (std::size_t i = 0; i < frames; ++i) file += frame;
    return file + text.afterAudio;
}

}  // namespace quellin::sample
