#pragma once
// Recording containers that players accept, with the recorder's text stored
// where players ignore it.
#include <cstdint>
#include <string>

#include "call_text.hpp"
#include "coded_audio.hpp"
#include "common/error.hpp"
#include "random.hpp"

namespace quellin::sample {

struct AudioShape {
    int seconds = 4;             // tone length; 0 gives an empty data chunk
    std::int64_t padToBytes = 0;  // when positive, audio fills the file to about this size
};

// Recordings that browsers refuse to play, for the player's error path.
enum class Playability { Plays, UnsupportedCodec, Truncated };

// 8 kHz 16-bit mono PCM. Text before the audio goes in a chunk ahead of
// "data", text after it in a chunk behind, so the file stays a valid WAV.
std::string makeWav(Random& random, const AudioShape& shape, const CallText& text,
                    Playability playability = Playability::Plays);

// Uniformly random bytes with the text at the end (and the text meant for
// before the audio at the start): the worst case for a text search.
std::string makeRandomBytes(Random& random, std::int64_t fileBytes, const CallText& text);

// Silent MPEG-1 Layer III frames with the text after them, as some
// recorders append it.
std::string makeMp3(const AudioShape& shape, const CallText& text);

// The call's tones in one of the codings recorders write (8 kHz mono).
Result<std::string> makeCodedRecording(Random& random, const AudioShape& shape, const CallText& text,
                                       SampleCoding coding);

}  // namespace quellin::sample
