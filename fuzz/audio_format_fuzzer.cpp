// The format readers on any bytes, as a WAV and as an MP3, with the bytes as
// the whole file and as the head of a larger one. A format that is read
// describes audio inside the file, and its Persian description is valid text.
#include <cstdint>
#include <span>
#include <string>

#include "audio/format_description.hpp"
#include "audio/format_reader.hpp"
#include "fuzz_checks.hpp"

namespace {

namespace audio = quellin::audio;

void check(const quellin::Result<audio::AudioFormat>& format, std::span<const unsigned char> head,
           std::uint64_t fileSize, const std::string& detail) {
    if (!format) {
        FUZZ_CHECK(!format.error().message.empty(), detail);
        return;
    }
    FUZZ_CHECK(format->channels > 0 && format->sampleRate > 0, detail);
    FUZZ_CHECK(format->dataOffset <= fileSize && format->dataBytes <= fileSize - format->dataOffset, detail);
    FUZZ_CHECK(format->dataBytes > 0, detail);
    if (format->container == audio::Container::Wav) {
        FUZZ_CHECK(format->blockAlign > 0, detail);
        FUZZ_CHECK(format->formatChunkOffset + std::uint64_t{format->formatChunkBytes} <= head.size(), detail);
        FUZZ_CHECK(format->formatChunkBytes >= 16, detail);
    }
    if (audio::browserPlaysAsIs(*format) && format->container == audio::Container::Wav)
        FUZZ_CHECK(format->blockAlign == format->channels * format->bitsPerSample / 8, detail);
    FUZZ_CHECK(quellin::fuzz::isValidUtf8(audio::describeInPersian(*format)), detail);
    FUZZ_CHECK(quellin::fuzz::isValidUtf8(format->container == audio::Container::Wav ? audio::codingName(*format) : "x"),
               detail);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const unsigned char> bytes(data, size);
    const std::string detail = quellin::fuzz::printable(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const std::uint64_t fileSize : {std::uint64_t{size}, std::uint64_t{size} + 100'000}) {
        check(audio::readWavFormat(bytes, fileSize), bytes, fileSize, detail);
        check(audio::readMpegFormat(bytes, fileSize), bytes, fileSize, detail);
    }
    return 0;
}
