/*
 * Compares the whole JSON text that recordingAudioJson writes for a file name, its audio format
 * and whether the decoder takes it, so the order of the fields counts too. A format played as it
 * is gets an address under /files/, one that needs the decoder gets one under /play/, and the rest
 * get none.
 */
#include "site/recording_audio_json.hpp"

#include <gtest/gtest.h>

namespace quellin::site {
namespace {

// A mono format at 8000 frames a second. The length in the answer is frames divided by that rate:
// 160000 / 8000 = 20 seconds.
audio::AudioFormat wav(audio::Coding coding, std::uint16_t tag, std::uint16_t bits, std::optional<std::uint64_t> frames) {
    audio::AudioFormat format;
    format.coding = coding;
    format.formatTag = tag;
    format.channels = 1;
    format.sampleRate = 8000;
    format.bitsPerSample = bits;
    format.frames = frames;
    return format;
}

TEST(RecordingAudioJson, SaysHowEachCodingPlays) {
    audio::AudioFormat mp3 = wav(audio::Coding::Mp3, 0x55, 0, std::nullopt);
    mp3.container = audio::Container::Mpeg;
    mp3.bitRate = 32000;
    // Two channels do not halve the length, since a frame spans both: 80000 / 8000 = 10. Unlike
    // 16-bit PCM, 24-bit goes through the decoder.
    audio::AudioFormat stereo24 = wav(audio::Coding::Pcm, 1, 24, 80000);
    stereo24.channels = 2;
    struct Case {
        std::string_view name;
        std::optional<audio::AudioFormat> format;
        // Matters only for a known format that is not played as it is: call.mp3 is decodable with
        // false here, and cut.wav is not with true.
        bool decoderTakes;
        std::string_view expected;
    };
    const Case cases[] = {
        {"rec-0001.wav", wav(audio::Coding::Gsm610, 0x31, 0, 160000), true,
         R"({"coding":"GSM 6.10","description":"GSM 6.10 · ۸ کیلوهرتز · تک‌کاناله","playsAsIs":false,)"
         R"("decodable":true,"address":"/play/rec-0001.wav","seconds":20})"},
        // Played as it is, whatever the decoder says; the name encoded as the page
        // encodes it, the length fractional.
        {"sub/a b#&.wav", wav(audio::Coding::Pcm, 1, 16, 12345), false,
         R"({"coding":"PCM","description":"PCM ۱۶ بیتی · ۸ کیلوهرتز · تک‌کاناله","playsAsIs":true,)"
         R"("decodable":true,"address":"/files/sub/a%20b%23%26.wav","seconds":1.543})"},
        // No frame count: no length.
        {"call.mp3", mp3, false,
         R"({"coding":"MP3","description":"MP3 · ۳۲ کیلوبیت بر ثانیه · ۸ کیلوهرتز · تک‌کاناله","playsAsIs":true,)"
         R"("decodable":true,"address":"/files/call.mp3"})"},
        {"wide.wav", stereo24, true,
         R"({"coding":"PCM","description":"PCM ۲۴ بیتی · ۸ کیلوهرتز · دوکاناله","playsAsIs":false,)"
         R"("decodable":true,"address":"/play/wide.wav","seconds":10})"},
        // A coding the decoder does not take: no address, but its name and length.
        {"g729.wav", wav(audio::Coding::Unknown, 0x0133, 0, 8000), false,
         R"({"coding":"G.729","description":"G.729 · ۸ کیلوهرتز · تک‌کاناله","playsAsIs":false,)"
         R"("decodable":false,"seconds":1})"},
        {"alaw.wav", wav(audio::Coding::ALaw, 6, 8, 8000), false,
         R"({"coding":"G.711 A-law","description":"G.711 A-law · ۸ کیلوهرتز · تک‌کاناله","playsAsIs":false,)"
         R"("decodable":false,"seconds":1})"},
        // A head that is no audio the reader knows.
        {"cut.wav", std::nullopt, true, R"({"coding":"","decodable":false})"},
    };
    for (const Case& c : cases) EXPECT_EQ(recordingAudioJson(c.name, c.format, c.decoderTakes), c.expected) << c.name;
}

}  // namespace
}  // namespace quellin::site
