// Decoding each coding: a seek lands on the same samples as a whole decode,
// any byte range of the converted WAV equals the same bytes of the whole,
// and the waveform shows the silence between the tones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "audio/converted_wav.hpp"
#include "audio/recording_decoder.hpp"
#include "audio/waveform_peaks.hpp"
#include "coded_recordings.hpp"
#include "support/in_temporary_folder.hpp"

namespace quellin::audio {
namespace {

using testing::codingCases;

// Reads front to back in buffers of 1000 frames until a read gives 0 frames, and returns the
// samples interleaved by channel. The seek test uses the result as its reference.
std::vector<std::int16_t> decodeAll(platform::AudioDecoder& decoder) {
    const auto channels = static_cast<std::size_t>(decoder.shape().channels);
    std::vector<std::int16_t> all;
    std::vector<std::int16_t> buffer(1000 * channels);
    for (;;) {
        auto got = decoder.read(buffer);
        EXPECT_TRUE(got.has_value());
        // A failed EXPECT does not leave the function, so a read error has to end the loop here as
        // well; otherwise the next line would dereference an empty result.
        if (!got || *got == 0) break;
        // The decoder counts frames while the buffer holds samples, so 500 stereo frames append
        // 1000 values.
        all.insert(all.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(*got * channels));
    }
    return all;
}

// Returns what the reader gave, cut to the length it reported: shorter than asked near the end,
// and empty after an error, which is also recorded as a test failure.
std::string convertedBytes(ConvertedReader& reader, std::uint64_t offset, std::size_t length) {
    std::string bytes(length, '\0');
    auto got = reader.readAt(offset, bytes);
    EXPECT_TRUE(got.has_value());
    bytes.resize(got.value_or(0));
    return bytes;
}

class DecodingTest : public InTemporaryFolder {};

// Two decoders open the same file: one reads it through for reference, the other jumps about and
// must agree with it sample for sample.
TEST_F(DecodingTest, ASeekGivesTheSamplesOfAWholeDecode) {
    for (const auto& c : codingCases()) {
        if (c.coding == Coding::Mp3) continue;  // played as is; only its peaks are decoded
        SCOPED_TRACE(c.name);
        const std::string path = std::string(c.name) + c.extension;
        // The 13 bytes of text become a padded chunk behind the WAV data, so a decoder that ran on
        // past the data chunk would return extra samples.
        ASSERT_TRUE(testing::writeRecording(path, c, "|Info|Card:2\n"));
        auto whole = openRecording(path);
        ASSERT_TRUE(whole.has_value()) << whole.error().message;
        const auto all = decodeAll(whole->decoder);
        const auto channels = static_cast<std::size_t>(c.channels);
        ASSERT_EQ(all.size(), whole->decoder.shape().frames * channels);

        // One decoder serves the whole list of frames, which goes forwards and backwards (7001,
        // then 2560; 23000, then 3), so state left over from an earlier position would show as
        // wrong samples.
        auto seeking = openRecording(path);
        ASSERT_TRUE(seeking.has_value());
        // Inside a block, at a block's start, in the silence, near the end.
        for (std::uint64_t frame : {5003u, 7001u, 2560u, 12000u, 23000u, 3u}) {
            ASSERT_TRUE(seeking->decoder.seek(frame).has_value());
            std::vector<std::int16_t> part(500 * channels);
            auto got = seeking->decoder.read(part);
            ASSERT_TRUE(got.has_value());
            // The subtraction is unsigned, so the listed frames must lie inside the recording.
            // Three seconds at 8000 Hz are 24000 frames; after frame 23000 there are 1000 left, so
            // a full 500 are still expected.
            const std::size_t expected = std::min<std::size_t>(500, all.size() / channels - frame);
            // A single read must fill the buffer, even where the 500 frames cross the codec's
            // block boundaries.
            ASSERT_EQ(*got, expected) << "at frame " << frame;
            for (std::size_t i = 0; i < expected * channels; ++i)
                ASSERT_EQ(part[i], all[frame * channels + i]) << "frame " << frame << " sample " << i;
        }
    }
}

// Reads the converted WAV once in sequence as reference, then asks a fresh reader for scattered
// ranges of it.
TEST_F(DecodingTest, ARangeOfTheConvertedWavEqualsTheSameBytesOfTheWhole) {
    for (const auto& c : codingCases()) {
        if (c.playsAsIs) continue;
        SCOPED_TRACE(c.name);
        const std::string path = std::string(c.name) + c.extension;
        ASSERT_TRUE(testing::writeRecording(path, c));
        auto first = openRecording(path);
        ASSERT_TRUE(first.has_value()) << first.error().message;
        // The reader takes the decoder over by move, so the second reader below needs the file
        // opened again.
        ConvertedReader whole(std::move(first->decoder));
        const std::uint64_t total = whole.layout().totalBytes();
        // A 44-byte header, then 16-bit samples: 24000 mono frames give 44 + 48000 = 48044 bytes,
        // and stereo gives 96044.
        EXPECT_EQ(total, 44 + whole.layout().frames * 2 * static_cast<std::uint64_t>(c.channels));
        // Read in odd pieces, as a network writer might.
        std::string all;
        // The first piece of 777 bytes holds the header and 733 bytes of samples, so it ends in
        // the middle of a sample and the next one starts there.
        while (all.size() < total) {
            const auto piece = convertedBytes(whole, all.size(), 777);
            // An empty piece would leave the offset where it is and the loop would not end, so
            // this has to be an ASSERT.
            ASSERT_FALSE(piece.empty());
            all += piece;
        }
        EXPECT_EQ(all.size(), total);
        // Reading exactly at the end is a success with no bytes, not an error; the helper checks
        // that it succeeded.
        EXPECT_EQ(convertedBytes(whole, total, 10), "");
        EXPECT_EQ(all.substr(0, 4), "RIFF");

        auto second = openRecording(path);
        ASSERT_TRUE(second.has_value());
        ConvertedReader ranges(std::move(second->decoder));
        struct Range {
            std::uint64_t offset;
            std::size_t length;
        };
        // The middle (odd offset inside a frame), the header's end, the last bytes, a backwards jump.
        for (const Range r : {Range{total / 2 + 1, 3001}, Range{40, 20}, Range{total - 5, 100}, Range{1001, 64}}) {
            const auto got = convertedBytes(ranges, r.offset, r.length);
            // substr stops at the end of the string, so the 100 bytes asked for at total - 5 must
            // come back as 5.
            EXPECT_EQ(got, all.substr(r.offset, r.length)) << "at " << r.offset;
        }
    }
}

// MP3 takes part here too. Thirty stretches over three seconds make each a tenth of a second,
// about 44 periods of the 440 Hz tone, enough to reach its peak.
TEST_F(DecodingTest, TheWaveformShowsTheSilenceBetweenTheTones) {
    for (const auto& c : codingCases()) {
        SCOPED_TRACE(c.name);
        const std::string path = std::string(c.name) + c.extension;
        ASSERT_TRUE(testing::writeRecording(path, c, "|Info|Card:2\n"));
        auto opened = openRecording(path);
        ASSERT_TRUE(opened.has_value()) << opened.error().message;
        const auto waveform = computeWaveform(opened->decoder, 30);
        ASSERT_TRUE(waveform.has_value()) << waveform.error().message;
        ASSERT_EQ(waveform->peaks.size(), 30u);
        // The larger magnitude of the two extremes. In stereo the second channel carries half the
        // signal, so the expected values hold only if the peaks cover the louder channel.
        auto loudness = [&](std::size_t i) {
            return std::max(std::abs(waveform->peaks[i].low), std::abs(waveform->peaks[i].high));
        };
        // Tenths 0-9: the quiet tone; 12-17 silence; 21-28 the loud tone.
        for (std::size_t i = 1; i < 9; ++i) EXPECT_NEAR(loudness(i), 6000, 1500) << i;
        // Stretches next to a change of level are left out, because padding or a codec still
        // settling can carry some tone across the boundary.
        for (std::size_t i = 12; i < 18; ++i) EXPECT_LT(loudness(i), 600) << i;
        for (std::size_t i = 21; i < 28; ++i) EXPECT_NEAR(loudness(i), 16000, 3000) << i;
    }
}

// 37 does not divide 24000 frames, so the stretches differ in length by a frame. Equality is
// exact: a part that began with the wrong codec state would already change a peak.
TEST_F(DecodingTest, AWaveformComputedInPartsEqualsOneComputedWhole) {
    for (const auto& c : codingCases()) {
        SCOPED_TRACE(c.name);
        const std::string path = std::string(c.name) + c.extension;
        ASSERT_TRUE(testing::writeRecording(path, c, "|Info|Card:2\n"));
        auto opened = openRecording(path);
        ASSERT_TRUE(opened.has_value()) << opened.error().message;
        const auto whole = computeWaveform(opened->decoder, 37);
        const auto parts = computeRecordingWaveform(path, 37, 2);
        ASSERT_TRUE(whole.has_value() && parts.has_value());
        EXPECT_EQ(parts->frames, whole->frames);
        ASSERT_EQ(parts->peaks.size(), whole->peaks.size());
        for (std::size_t i = 0; i < whole->peaks.size(); ++i) {
            EXPECT_EQ(parts->peaks[i].low, whole->peaks[i].low) << i;
            EXPECT_EQ(parts->peaks[i].high, whole->peaks[i].high) << i;
        }
    }
}

// The expected split follows frame * 4 / 10 rounded down: frame 3 falls in stretch 1, frame 5 in 2
// and frame 8 in 3. Frame 10 would give 4, which does not exist, so it counts towards stretch 3.
TEST(PeakAccumulator, SplitsFramesIntoEqualStretchesWhateverTheBlocks) {
    // 10 frames into 4 stretches: frames 0-2, 3-4, 5-7, 8-9; mono.
    PeakAccumulator peaks(4, 10, 1);
    const std::vector<std::int16_t> samples = {1, -2, 3, 40, -50, 6, 7, -8, 90, 100, 555};
    // This block ends inside the second stretch, whose low of -50 arrives with the next call; the
    // extremes must carry over between calls.
    peaks.add(std::span(samples).first(4));
    peaks.add(std::span(samples).subspan(4, 1));
    peaks.add(std::span(samples).subspan(5));  // one frame more than announced: the last stretch
    const auto got = peaks.take();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].low, -2);
    EXPECT_EQ(got[0].high, 3);
    EXPECT_EQ(got[1].low, -50);
    EXPECT_EQ(got[1].high, 40);
    EXPECT_EQ(got[2].low, -8);
    EXPECT_EQ(got[2].high, 7);
    // A low of 90 shows that a stretch starts from its own samples and not from zero.
    EXPECT_EQ(got[3].low, 90);
    EXPECT_EQ(got[3].high, 555);
}

}  // namespace
}  // namespace quellin::audio
