// The format reader against recordings that libsndfile wrote in each coding,
// and against headers that are cut short or contradict themselves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "audio/format_description.hpp"
#include "audio/format_reader.hpp"
#include "coded_recordings.hpp"
#include "support/in_temporary_folder.hpp"

namespace quellin::audio {
namespace {

using testing::codingCases;

// The whole file as raw bytes; a file that cannot be opened gives an empty vector.
std::vector<unsigned char> bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Result<AudioFormat> readBytes(const std::string& name, std::vector<unsigned char> bytes) {
    // The size is taken before the cut below, because the reader gets just the head of the file
    // but needs the full length to work out where the data ends.
    const std::size_t size = bytes.size();
    if (bytes.size() > formatHeadBytes) bytes.resize(formatHeadBytes);
    return readAudioFormat(name, bytes, size);
}

class FormatReaderTest : public InTemporaryFolder {};

// Writes a recording in each coding and compares what the reader finds in its head with the case's
// own description.
TEST_F(FormatReaderTest, ReadsEveryCodingWithTheRecordersTextBehindIt) {
    for (const auto& c : codingCases()) {
        SCOPED_TRACE(c.name);
        const std::string path = std::string(c.name) + c.extension;
        ASSERT_TRUE(testing::writeRecording(path, c, "\n2024/07/25 10:00:00|Info|Card:2|Channel:5\n"));
        const auto bytes = bytesOf(path);
        const auto format = readBytes(path, bytes);
        ASSERT_TRUE(format.has_value()) << format.error().message;
        EXPECT_EQ(format->coding, c.coding);
        EXPECT_EQ(format->channels, c.channels);
        EXPECT_EQ(format->sampleRate, static_cast<std::uint32_t>(c.rate));
        // Coding alone does not settle this: 24-bit and extensible PCM are read as Pcm like the
        // 16-bit case, yet are expected to need conversion.
        EXPECT_EQ(browserPlaysAsIs(*format), c.playsAsIs);
        ASSERT_TRUE(format->frames.has_value());
        // Three seconds, give or take the last block (and MP3's padding and
        // the text counted as frames while the length is estimated).
        EXPECT_NEAR(static_cast<double>(*format->frames) / c.rate, 3.0, 0.25);
        // Integer division accepts 3, 4 or 5 seconds. A result of 2, or none at all, gives 0 and
        // fails.
        EXPECT_EQ(durationSeconds(*format).value_or(0) / 3, 1u);
        // Text that follows the recording may be counted as data in an MP3, but the data must not
        // reach past the file's end.
        EXPECT_LE(format->dataOffset + format->dataBytes, bytes.size());
    }
}

// A minimal RIFF/WAVE with the given fmt body and a data chunk of `data` bytes
// (declared as `declared`, when given).
std::vector<unsigned char> wav(std::vector<unsigned char> fmt, std::uint32_t data,
                               std::optional<std::uint32_t> declared = std::nullopt) {
    // Chunks are laid down without pad bytes, so callers pass a fmt body and data of even length.
    std::vector<unsigned char> out;
    auto put32 = [&](std::uint32_t v) {
        // Lowest byte first, as RIFF wants it: 1600 is written as 40 06 00 00.
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    auto id = [&](const char* text) { out.insert(out.end(), text, text + 4); };
    id("RIFF");
    // Four bytes for WAVE, then two chunk headers of eight bytes with their bodies: a 16-byte fmt
    // and 1600 data bytes give 1636. The real data length is used even when the data chunk
    // declares another.
    put32(static_cast<std::uint32_t>(4 + 8 + fmt.size() + 8 + data));
    id("WAVE");
    id("fmt ");
    put32(static_cast<std::uint32_t>(fmt.size()));
    out.insert(out.end(), fmt.begin(), fmt.end());
    id("data");
    // Replaces the length in the chunk header alone; the bytes that follow still number `data`.
    put32(declared.value_or(data));
    out.resize(out.size() + data, 0x55);
    return out;
}

std::vector<unsigned char> fmtBody(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate,
                                   std::uint16_t align, std::uint16_t bits, std::vector<unsigned char> extra = {}) {
    // The body is 16 bytes without `extra`. With it, a two-byte length comes first, so two extra
    // bytes make a body of 20.
    std::vector<unsigned char> f;
    // Takes 32 bits but writes the low 16, low byte first, so a 32-bit field is put as its lower
    // half and then its upper half.
    auto put16 = [&](std::uint32_t v) {
        f.push_back(static_cast<unsigned char>(v));
        f.push_back(static_cast<unsigned char>(v >> 8));
    };
    put16(tag);
    put16(channels);
    put16(rate & 0xFFFF);
    put16(rate >> 16);
    // Bytes per second as PCM defines them: 8000 frames of 2 bytes give 16000.
    put16((rate * align) & 0xFFFF);
    put16((rate * align) >> 16);
    put16(align);
    put16(bits);
    if (!extra.empty()) {
        put16(static_cast<std::uint16_t>(extra.size()));
        f.insert(f.end(), extra.begin(), extra.end());
    }
    return f;
}

TEST(FormatReader, RefusesBadHeadersWithAMessage) {
    const auto pcm = fmtBody(1, 1, 8000, 2, 16);
    // The file that the cut cases are taken from: 12 bytes of RIFF header, 8 of chunk header, then
    // the fmt body. Cutting at 28 leaves 8 of its 16 bytes, and cutting at 12 leaves no chunk at
    // all.
    auto good = wav(pcm, 1600);
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        const char* message;
    };
    // Most cases break one rule in an otherwise plausible header. Two channels of 16 bits need a
    // block align of 4, not 2. GSM 6.10 in WAV uses blocks of 65 bytes, not 64. The ADPCM header
    // claims 0x7FF9 = 32761 samples per block, while 256 mono bytes hold (256 - 4) * 2 + 1 = 505.
    std::vector<Case> cases = {
        {"cut inside the fmt chunk", std::vector<unsigned char>(good.begin(), good.begin() + 28), "cut short"},
        {"cut before any chunk", std::vector<unsigned char>(good.begin(), good.begin() + 12), "no fmt chunk"},
        {"not RIFF", std::vector<unsigned char>(40, 'x'), "not a RIFF/WAVE file"},
        {"empty data chunk", wav(pcm, 0), "the data chunk is empty"},
        {"block align that lies", wav(fmtBody(1, 2, 8000, 2, 16), 1600), "block align 2 for 2 channels of 16 bits"},
        {"no channels", wav(fmtBody(1, 0, 8000, 2, 16), 1600), "0 channels"},
        {"no rate", wav(fmtBody(1, 1, 0, 2, 16), 1600), "rate of 0 Hz"},
        {"fmt chunk too short", wav(std::vector<unsigned char>(pcm.begin(), pcm.begin() + 12), 1600), "too short"},
        {"GSM with the wrong block", wav(fmtBody(0x31, 1, 8000, 64, 0, {0x40, 0x01}), 650), "GSM 6.10"},
        {"IMA ADPCM claiming more samples than its blocks hold",
         wav(fmtBody(0x11, 1, 8000, 256, 4, {0xF9, 0x7F}), 2560), "samples in blocks of 256 bytes"},
        {"data before fmt", {'R', 'I', 'F', 'F', 20, 0, 0, 0, 'W', 'A', 'V', 'E', 'd', 'a', 't', 'a', 4, 0, 0, 0, 1, 2, 3, 4},
         "before the fmt chunk"},
        {"chunk size that runs past the file", [] {
             // The LIST chunk declares 0xFFFFFFF0 bytes. Its body starts at 20, and 20 +
             // 0xFFFFFFF0 wraps to 4 in 32 bits, so a walk with such offsets would go backwards
             // instead of stopping.
             std::vector<unsigned char> b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E',
                                             'L', 'I', 'S', 'T', 0xF0, 0xFF, 0xFF, 0xFF};
             b.resize(100, 0);
             return b;
         }(),
         "no fmt chunk"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto format = readWavFormat(c.bytes, c.bytes.size());
        ASSERT_FALSE(format.has_value());
        // Looks for a part of the message, so the text around it may change without breaking the
        // test.
        EXPECT_NE(format.error().message.find(c.message), std::string::npos) << format.error().message;
    }
}

TEST(FormatReader, AHugeDeclaredDataSizeStopsAtTheFilesEnd) {
    const auto bytes = wav(fmtBody(1, 1, 8000, 2, 16), 1600, 0xFFFFFFF0u);
    const auto format = readWavFormat(bytes, bytes.size());
    ASSERT_TRUE(format.has_value()) << format.error().message;
    // Both values come from the bytes present: 1600 bytes in frames of 2 make 800. Trusting the
    // header would give over two billion frames.
    EXPECT_EQ(format->dataBytes, 1600u);
    EXPECT_EQ(format->frames, 800u);
}

TEST(FormatReader, UnknownCodingsAndSubFormatsKeepTheirTag) {
    // Telephone codings no decoder takes keep their record and are named by
    // their tag; a tag the table does not hold is shown in hex.
    const struct {
        std::uint16_t tag;
        const char* name;
    } cases[] = {
        {0x0133, "G.729"},   {0x0044, "G.729"},   {0x0083, "G.729A"},  {0x0134, "G.729A"},
        {0x0042, "G.723.1"}, {0x0043, "G.723.1"}, {0x0111, "G.723.1"}, {0x0064, "G.726"},
        {0x0045, "G.726"},   {0x0140, "G.726"},   {0x0065, "G.722"},   {0x0041, "G.728"},
        {0x0022, "TrueSpeech"}, {0x0010, "OKI ADPCM"}, {0x0017, "Dialogic OKI ADPCM"},
        {0x0000, "0x0000"},  {0x0135, "0x0135"},  {0x0132, "0x0132"},  {0xFFFF, "0xFFFF"},
    };
    for (const auto& c : cases) {
        // Zero bits and a block align of 10 would not pass as PCM; the checks for known codings
        // must not reject a tag the reader cannot decode.
        const auto bytes = wav(fmtBody(c.tag, 1, 8000, 10, 0), 100);
        const auto format = readWavFormat(bytes, bytes.size());
        ASSERT_TRUE(format.has_value()) << c.name << ": " << format.error().message;
        EXPECT_EQ(format->coding, Coding::Unknown) << c.name;
        EXPECT_EQ(format->formatTag, c.tag) << c.name;
        // 0x0132 and 0x0135 sit on either side of the G.729 tags 0x0133 and 0x0134 and must still
        // appear as hex, so the lookup has to match exactly. Hex is padded to four digits.
        EXPECT_EQ(codingName(*format), c.name);
        EXPECT_FALSE(browserPlaysAsIs(*format)) << c.name;
    }

    // An extensible file whose GUID is not the common one.

    std::vector<unsigned char> extra(22, 0);
    // The 22 bytes are two of valid bits, four of channel mask and a 16-byte GUID starting at
    // index 6, whose first two bytes hold the format tag.
    extra[0] = 16;  // valid bits
    extra[6] = 0x31;  // sub-format GSM tag, but a foreign GUID tail
    extra[21] = 0x42;
    const auto odd = wav(fmtBody(0xFFFE, 1, 8000, 2, 16, extra), 100);
    const auto oddFormat = readWavFormat(odd, odd.size());
    ASSERT_TRUE(oddFormat.has_value()) << oddFormat.error().message;
    // The tag in the GUID counts only with the common tail behind it, so 0x31 here must not be
    // taken for GSM.
    EXPECT_EQ(oddFormat->coding, Coding::Unknown);
    EXPECT_TRUE(oddFormat->extensible);
}

TEST(FormatReader, MpegSkipsTagsAndTextAndRefusesLoneSyncBytes) {
    // Two MPEG-1 Layer III frames (128 kbit/s, 44.1 kHz, stereo: 417 bytes).
    std::vector<unsigned char> frame(417, 0);
    frame[0] = 0xFF;
    frame[1] = 0xFB;
    frame[2] = 0x90;
    frame[3] = 0x00;
    // Ten bytes of header whose last field gives 20 bytes of content, hence 30 in all.
    std::vector<unsigned char> id3 = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 20};
    id3.resize(30, 0);
    // FF FB inside the text looks like the start of a frame, and the search must pass over it.
    std::vector<unsigned char> text = {'-', 'D', 'a', 't', 'e', 0xFF, 0xFB, ' ', ':'};
    std::vector<unsigned char> file = id3;
    file.insert(file.end(), text.begin(), text.end());
    // Frames lie at 39, 456 and 873, so the true first header is confirmed by others exactly 417
    // bytes apart.
    for (int i = 0; i < 3; ++i) file.insert(file.end(), frame.begin(), frame.end());
    const auto format = readMpegFormat(file, file.size());
    ASSERT_TRUE(format.has_value()) << format.error().message;
    EXPECT_EQ(format->dataOffset, id3.size() + text.size());
    EXPECT_EQ(format->coding, Coding::Mp3);
    EXPECT_EQ(format->channels, 2);
    EXPECT_EQ(format->sampleRate, 44100u);
    EXPECT_EQ(format->bitRate, 128000u);
    // 1251 bytes of data make three frames of 1152 samples each, 3456 in all.
    EXPECT_EQ(format->frames, 3u * 1152);
    EXPECT_TRUE(format->framesEstimated);

    // A valid header on its own is not enough: the next would be due at byte 417, and just 12
    // bytes are given.
    const std::vector<unsigned char> noise = {0xFF, 0xFB, 0x90, 0x00, 1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_FALSE(readMpegFormat(noise, 5000).has_value());
    // An ID3 size has seven bits per byte, so this tag claims 2097151 bytes. That fits the stated
    // file of 10000000 bytes but not the 10 bytes at hand, and the message must say so.
    std::vector<unsigned char> bigTag = {'I', 'D', '3', 3, 0, 0, 0, 0x7F, 0x7F, 0x7F};
    const auto cut = readMpegFormat(bigTag, 10'000'000);
    ASSERT_FALSE(cut.has_value());
    EXPECT_NE(cut.error().message.find("ID3 tag reaches past"), std::string::npos);
}

// Numbers use Persian digits, with U+066B as the decimal separator and no trailing zeros: 44100 Hz
// reads as 44.1 and 11025 Hz as 11.025. PCM adds its bits, MP3 its bit rate.
TEST(FormatDescription, NamesTheCodingRateAndChannelsInPersian) {
    AudioFormat gsm;
    gsm.coding = Coding::Gsm610;
    gsm.sampleRate = 8000;
    gsm.channels = 1;
    EXPECT_EQ(describeInPersian(gsm), "GSM 6.10 · ۸ کیلوهرتز · تک\u200Cکاناله");
    AudioFormat pcm;
    pcm.coding = Coding::Pcm;
    pcm.bitsPerSample = 16;
    pcm.sampleRate = 44100;
    pcm.channels = 2;
    EXPECT_EQ(describeInPersian(pcm), "PCM ۱۶ بیتی · ۴۴\u066B۱ کیلوهرتز · دوکاناله");
    AudioFormat mp3;
    mp3.container = Container::Mpeg;
    mp3.coding = Coding::Mp3;
    mp3.bitRate = 32000;
    mp3.sampleRate = 11025;
    mp3.channels = 1;
    EXPECT_EQ(describeInPersian(mp3), "MP3 · ۳۲ کیلوبیت بر ثانیه · ۱۱\u066B۰۲۵ کیلوهرتز · تک\u200Cکاناله");
    AudioFormat named;
    named.formatTag = 0x0133;
    named.sampleRate = 8000;
    named.channels = 1;
    EXPECT_EQ(describeInPersian(named), "G.729 · ۸ کیلوهرتز · تک\u200Cکاناله");
    // Differs from the previous format in its tag alone. The hex tag keeps Latin digits, unlike
    // the other numbers.
    AudioFormat unknown = named;
    unknown.formatTag = 0x1234;
    EXPECT_EQ(describeInPersian(unknown), "کدگذاری ناشناخته (0x1234) · ۸ کیلوهرتز · تک\u200Cکاناله");
}

}  // namespace
}  // namespace quellin::audio
