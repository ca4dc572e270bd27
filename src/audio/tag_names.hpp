#pragma once
// Names for the WAV format tags of telephone codings that no decoder here
// takes (G.729, G.723.1, ...), so that the player can say which coding a
// recording holds rather than show a bare number.
#include <cstdint>
#include <optional>
#include <string_view>

namespace quellin::audio {

// "G.729" for 0x0133; nothing for a tag the table does not hold.
std::optional<std::string_view> undecodedCodingName(std::uint16_t formatTag);

}  // namespace quellin::audio
