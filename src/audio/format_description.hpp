#pragma once
// The coding in Persian words for the player, such as
// "GSM 6.10 · ۸ کیلوهرتز · تک‌کاناله".
#include <string>

#include "audio/audio_format.hpp"

namespace quellin::audio {

std::string describeInPersian(const AudioFormat& format);

}  // namespace quellin::audio
