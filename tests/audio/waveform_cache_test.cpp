// The waveform cache answers only for the file as it was, and stays bounded.
#include <gtest/gtest.h>

#include "audio/waveform_cache.hpp"

namespace quellin::audio {
namespace {

TEST(WaveformCache, AnswersForTheSameFileStateAndForgetsTheLeastRecentlyUsed) {
    WaveformCache cache(2);
    const FileState a{100, 5, 7};
    cache.store("a.wav", a, std::make_shared<std::string>("A"));
    cache.store("b.wav", a, std::make_shared<std::string>("B"));
    ASSERT_NE(cache.find("a.wav", a), nullptr);
    EXPECT_EQ(*cache.find("a.wav", a), "A");
    EXPECT_EQ(cache.find("a.wav", FileState{100, 6, 7}), nullptr);  // rewritten since
    EXPECT_EQ(cache.find("a.wav", FileState{101, 5, 7}), nullptr);
    // a.wav was used last, so c.wav pushes b.wav out.
    cache.store("c.wav", a, std::make_shared<std::string>("C"));
    EXPECT_EQ(cache.find("b.wav", a), nullptr);
    EXPECT_NE(cache.find("a.wav", a), nullptr);
    EXPECT_NE(cache.find("c.wav", a), nullptr);
    // A new state replaces the old entry.
    cache.store("a.wav", FileState{200, 9, 7}, std::make_shared<std::string>("A2"));
    EXPECT_EQ(*cache.find("a.wav", FileState{200, 9, 7}), "A2");
    EXPECT_EQ(cache.find("a.wav", a), nullptr);
}

}  // namespace
}  // namespace quellin::audio
