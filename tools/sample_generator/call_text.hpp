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
    int seconds = 0;          // the call's length as the metadata gives it
};

// Shapes that a real recorder's folder holds now and then.
enum class CallShape {
    Complete,         // date, time, channel, both numbers and a direction
    TransferredCall,  // a call type outside the direction table
    EventsOnly,       // no header tags: everything from the event lines
};

// A plausible call that starts at `start` (epoch seconds) and lasts 20 to
// 90 seconds.
CallText describeCall(Random& random, std::int64_t start, TagPlacement tags, CallShape shape);

// Text that yields no record: nothing usable, or only a Type or Duration tag.
CallText describeUnusable(Random& random);

}  // namespace quellin::sample
