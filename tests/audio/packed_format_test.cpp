// What the index keeps of a format comes back as it was read.
#include <gtest/gtest.h>

#include "audio/format_description.hpp"
#include "audio/packed_format.hpp"

namespace quellin::audio {
namespace {

// Packs and unpacks three unlike formats. Besides some stored fields, it compares the answers
// computed from them, so a lost channel count or rate shows up in the description.
TEST(PackedFormat, KeepsWhatThePlayerAndTheRoutesUse) {
    AudioFormat gsm;
    gsm.coding = Coding::Gsm610;
    gsm.formatTag = 0x31;
    gsm.channels = 1;
    gsm.sampleRate = 8000;
    gsm.blockAlign = 65;
    gsm.frames = 28'800'000;
    AudioFormat mp3;
    mp3.container = Container::Mpeg;
    mp3.coding = Coding::Mp3;
    mp3.channels = 2;
    mp3.sampleRate = 44100;
    mp3.bitRate = 320000;
    // 5 << 33 has its low 32 bits all zero, so a frame count cut to 32 bits would come back as 0.
    mp3.frames = 5ULL << 33;
    mp3.framesEstimated = true;
    AudioFormat extensible;
    extensible.coding = Coding::Unknown;
    extensible.extensible = true;
    extensible.channels = 6;
    extensible.bitsPerSample = 24;
    extensible.sampleRate = 96000;
    for (const AudioFormat& f : {gsm, mp3, extensible}) {
        const auto back = unpackFormat(packFormat(f));
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->coding, f.coding);
        EXPECT_EQ(back->container, f.container);
        EXPECT_EQ(back->extensible, f.extensible);
        EXPECT_EQ(back->frames, f.frames);
        EXPECT_EQ(back->framesEstimated, f.framesEstimated);
        EXPECT_EQ(browserPlaysAsIs(*back), browserPlaysAsIs(f));
        EXPECT_EQ(describeInPersian(*back), describeInPersian(f));
        // The extensible format sets no frame count, so this also compares the answer for a length
        // that was not given.
        EXPECT_EQ(durationSeconds(*back), durationSeconds(f));
    }
    auto bad = packFormat(gsm);
    // An impossible value in the first byte must be refused, not turned into some format.
    bad[0] = 200;
    EXPECT_FALSE(unpackFormat(bad).has_value());
    EXPECT_FALSE(unpackFormat(std::span(bad).first(10)).has_value());
    // What a record holds when its file gave no format.
    EXPECT_FALSE(unpackFormat(noPackedFormat).has_value());
    EXPECT_EQ(packFormat(std::optional<AudioFormat>()), noPackedFormat);
    // A default format must not pack to the same bytes as no format, or a record could not tell
    // the two apart.
    EXPECT_NE(packFormat(AudioFormat{}), noPackedFormat);
}

}  // namespace
}  // namespace quellin::audio
