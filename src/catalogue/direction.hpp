#pragma once
// Direction markers: the emoji a record's Dir holds.
#include <string_view>

namespace quellin {

inline constexpr std::string_view incomingMarker = "\U0001F535";  // 🔵
inline constexpr std::string_view outgoingMarker = "\U0001F7E2";  // 🟢
inline constexpr std::string_view missedMarker = "\U0001F534";    // 🔴
inline constexpr std::string_view otherMarker = "\u26AA";         // ⚪

// The marker for a Type tag's word; every unlisted word is "other".
std::string_view markerForCallType(std::string_view type);

// The marker for a CallWindow colour; empty for an unlisted colour.
std::string_view markerForWindowColour(std::string_view colour);

}  // namespace quellin
