// The audio information route's format: the one kept with the record while
// the file is as it was when the record was made, else the file's own head.
#include <gtest/gtest.h>

#include "audio/coded_recordings.hpp"
#include "audio/packed_format.hpp"
#include "site/recording_audio.hpp"
#include "support/in_temporary_folder.hpp"

namespace quellin::site {
namespace {

class RecordingAudio : public InTemporaryFolder {};

TEST_F(RecordingAudio, TheKeptFormatStandsOnlyForTheFileAsItWas) {
    const auto& pcm = audio::testing::codingCases().front();
    ASSERT_EQ(pcm.coding, audio::Coding::Pcm);
    ASSERT_TRUE(audio::testing::writeRecording("call.wav", pcm));
    auto file = platform::ReadableFile::open("call.wav");
    ASSERT_TRUE(file.has_value());
    const std::int64_t size = file->size();
    const std::int64_t modified = file->modifiedSeconds();
    const OpenedFile opened{"call.wav", std::move(*file)};

    // A kept format unlike the file's shows which of the two was taken.
    audio::AudioFormat gsm;
    gsm.coding = audio::Coding::Gsm610;
    gsm.channels = 1;
    gsm.sampleRate = 8000;
    struct Case {
        const char* what;
        std::int64_t size;
        std::int64_t modified;
        audio::PackedFormat kept;
        std::optional<audio::Coding> answer;
    };
    const Case cases[] = {
        {"unchanged", size, modified, audio::packFormat(gsm), audio::Coding::Gsm610},
        {"unchanged, no format kept", size, modified, audio::noPackedFormat, std::nullopt},
        {"modified since", size, modified - 1, audio::packFormat(gsm), audio::Coding::Pcm},
        {"other size", size + 1, modified, audio::noPackedFormat, audio::Coding::Pcm},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Record listed;
        listed.Filename = "call.wav";
        listed.Size = c.size;
        listed.audio = {c.kept, c.modified};
        const auto format = audioFormatOf(opened, listed.view());
        ASSERT_EQ(format.has_value(), c.answer.has_value());
        if (format) {
            EXPECT_EQ(format->coding, *c.answer);
        }
    }
}

}  // namespace
}  // namespace quellin::site
