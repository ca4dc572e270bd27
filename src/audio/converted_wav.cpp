/*
 * Presents a decoder's output as a WAV file that can be read at any byte offset. The constructor
 * fixes the layout and header from the decoder's announced shape, so sizes are known before
 * decoding. readAt then copies from the header or from a window of decoded frames, and calls
 * decodeFrom to move that window when the wanted frame lies outside it. The window and the
 * decoder's position are shared state that each read may change, so one reader cannot serve
 * overlapping calls.
 */
#include "audio/converted_wav.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

namespace quellin::audio {
namespace {

constexpr std::size_t bufferFrames = 4096;

void put16(unsigned char* at, std::uint32_t value) {
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>(value >> 8);
}
void put32(unsigned char* at, std::uint32_t value) {
    put16(at, value & 0xFFFF);
    put16(at + 2, value >> 16);
}

}  // namespace

ConvertedLayout convertedLayout(const platform::DecodedShape& shape) {
    // The shape must have at least one channel, because frameBytes() is the divisor below. For
    // mono the limit is (4294967295 - 36) / 2 = 2147483629 frames.
    ConvertedLayout layout{shape.channels, shape.sampleRate, shape.frames};
    // RIFF's size field counts everything after its first 8 bytes.
    const std::uint64_t most = (0xFFFFFFFFULL - (convertedHeaderBytes - 8)) / layout.frameBytes();
    layout.frames = std::min(layout.frames, most);
    return layout;
}

std::array<unsigned char, convertedHeaderBytes> convertedHeader(const ConvertedLayout& layout) {
    std::array<unsigned char, convertedHeaderBytes> h{};
    const auto channels = static_cast<std::uint32_t>(layout.channels);
    const auto rate = static_cast<std::uint32_t>(layout.sampleRate);
    const auto data = static_cast<std::uint32_t>(layout.dataBytes());
    std::memcpy(h.data(), "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes, so it is the data plus 36.
    put32(&h[4], data + static_cast<std::uint32_t>(convertedHeaderBytes - 8));
    std::memcpy(&h[8], "WAVEfmt ", 8);
    put32(&h[16], 16);
    put16(&h[20], 1);  // integer PCM
    put16(&h[22], channels);
    put32(&h[24], rate);
    // Bytes per second, at two bytes a sample: 8000 Hz mono gives 16000.
    put32(&h[28], rate * channels * 2);
    put16(&h[32], channels * 2);
    put16(&h[34], 16);
    std::memcpy(&h[36], "data", 4);
    put32(&h[40], data);
    return h;
}

// Members are initialised in the order they are declared, and each of these uses an earlier one:
// the layout needs the decoder, the header and buffer need the layout. Reordering the declarations
// would break this.
ConvertedReader::ConvertedReader(platform::AudioDecoder decoder)
    : decoder_(std::move(decoder)),
      layout_(convertedLayout(decoder_.shape())),
      header_(convertedHeader(layout_)),
      buffer_(bufferFrames * static_cast<std::size_t>(layout_.channels)) {}

// Makes the window start at frame, which must be below layout_.frames or the subtraction for
// promised would wrap. readAt ensures that by its test against the total size.
Result<void> ConvertedReader::decodeFrom(std::uint64_t frame) {
    // Seeking is skipped when the decoder already stands at this frame, so a sequential read goes
    // straight on. A seek also clears the end mark, since frames may follow at the new place.
    if (frame != decoderFrame_) {
        if (auto sought = decoder_.seek(frame); !sought) return sought;
        decoderFrame_ = frame;
        decoderEnded_ = false;
    }
    std::size_t got = 0;
    if (!decoderEnded_) {
        auto read = decoder_.read(buffer_);
        if (!read) return std::unexpected(read.error());
        got = *read;
        // A read of zero frames marks the end; later calls at the same position then yield silence
        // without asking the decoder again.
        decoderEnded_ = got == 0;
    }
    const std::size_t promised =
        static_cast<std::size_t>(std::min<std::uint64_t>(bufferFrames, layout_.frames - frame));
    if (got < promised) {
        // Short of the announced length: silence keeps the file's size.
        std::fill(buffer_.begin() + static_cast<std::ptrdiff_t>(got * layout_.channels),
                  buffer_.begin() + static_cast<std::ptrdiff_t>(promised * layout_.channels), std::int16_t{0});
    }
    // The window covers the promised frames, not just those delivered, so the silence is served
    // like decoded sound. decoderFrame_ counts only what was delivered.
    bufferFrame_ = frame;
    bufferFrames_ = promised;
    decoderFrame_ = frame + got;
    return {};
}

// A decoding error is returned even if some bytes were already copied into the span.
Result<std::size_t> ConvertedReader::readAt(std::uint64_t offset, std::span<char> into) {
    const std::uint64_t total = layout_.totalBytes();
    if (offset >= total) return 0;
    std::size_t done = 0;
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), total - offset));
    while (done < wanted) {
        const std::uint64_t at = offset + done;
        if (at < convertedHeaderBytes) {
            // Header bytes come from memory, so a read that stays within the first 44 bytes never
            // touches the decoder. A read that crosses over continues with the samples on the next
            // pass.
            const std::size_t take = std::min<std::size_t>(wanted - done, convertedHeaderBytes - at);
            std::memcpy(into.data() + done, header_.data() + at, take);
            done += take;
            continue;
        }
        const std::uint64_t dataAt = at - convertedHeaderBytes;
        const std::uint64_t frame = dataAt / layout_.frameBytes();
        // bufferFrames_ starts at zero, so the first read of samples always decodes.
        if (frame < bufferFrame_ || frame >= bufferFrame_ + bufferFrames_) {
            if (auto decoded = decodeFrom(frame); !decoded) return std::unexpected(decoded.error());
            // With an empty window take would be zero and the loop would not advance.
            if (bufferFrames_ == 0) break;
        }
        // Samples are written little-endian whatever the machine.
        const std::uint64_t bufferStart = (bufferFrame_ * layout_.frameBytes());
        // An offset may fall inside a sample. In mono, offset 8237 is data byte 8193, in frame
        // 4096; with a window starting there, at data byte 8192, copying begins at byte 1, the
        // sample's high half.
        const std::size_t inBuffer = static_cast<std::size_t>(dataAt - bufferStart);
        const std::size_t bufferBytes = bufferFrames_ * static_cast<std::size_t>(layout_.frameBytes());
        const std::size_t take = std::min(wanted - done, bufferBytes - inBuffer);
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(into.data() + done, reinterpret_cast<const char*>(buffer_.data()) + inBuffer, take);
        } else {
            for (std::size_t i = 0; i < take; ++i) {
                const std::size_t byte = inBuffer + i;
                const auto sample = static_cast<std::uint16_t>(buffer_[byte / 2]);
                // Even positions take the low half of the sample and odd ones the high half.
                into[done + i] = static_cast<char>(byte % 2 == 0 ? sample & 0xFF : sample >> 8);
            }
        }
        done += take;
    }
    return done;
}

}  // namespace quellin::audio
