/*
 * Pins that the ending is compared with its dot and in lower case: ".wav" alone passes, while
 * "song.WAV", "callwav" and "x.wav.bak" fail.
 */
#include "catalogue/recording_name.hpp"

#include <gtest/gtest.h>

namespace quellin {
namespace {

TEST(IsRecordingName, EndsInDotWavOrDotMp3ExactlyAsWritten) {
    for (std::string_view name : {"call.wav", "a/b.mp3", ".wav", "x.wav.mp3"}) EXPECT_TRUE(isRecordingName(name)) << name;
    for (std::string_view name : {"song.WAV", "call.Mp3", "x.wav.bak", "wav", "callwav", "notes.txt", ""})
        EXPECT_FALSE(isRecordingName(name)) << name;
}

}  // namespace
}  // namespace quellin
