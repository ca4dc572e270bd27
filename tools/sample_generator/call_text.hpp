#pragma once
// The metadata a call recorder writes into a recording: header tags
// ("-Date : ...") and event lines ("time|kind|key:value|...").
#include <cstdint>
#include <string>

#include "random.hpp"

namespace quellin::sample {

enum class TagPlacement { AfterAudio, BeforeAudio, None };

struct CallText {
    std::string beforeAudio;  // text placed ahead of the audio, may be empty
    std::string afterAudio;   // text placed behind the audio
};

// A plausible call that starts at `start` (epoch seconds).
CallText describeCall(Random& random, std::int64_t start, TagPlacement tags);

// Text that yields no record: nothing usable, or only a Type or Duration tag.
CallText describeUnusable(Random& random);

}  // namespace quellin::sample
