/*
 * Maps call types and window colours to direction markers by exact, case-sensitive comparison.
 */
#include "catalogue/direction.hpp"

namespace quellin {

std::string_view markerForCallType(std::string_view type) {
    if (type == "Incoming_Call") return incomingMarker;
    if (type == "Outgoing_Call") return outgoingMarker;
    if (type == "Missed_Call" || type == "Incoming_Missed_Call" || type == "Outgoing_Missed_Call")
        return missedMarker;
    return otherMarker;
}

std::string_view markerForWindowColour(std::string_view colour) {
    if (colour == "Blue") return incomingMarker;
    if (colour == "Green") return outgoingMarker;
    if (colour == "Red" || colour == "Red_Blue" || colour == "Red_Green") return missedMarker;
    // Empty makes applyCallWindowLine leave Dir unset, so a line further up the file can still
    // fill it.
    return {};
}

}  // namespace quellin
