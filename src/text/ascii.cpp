/*
 * Lowers a copy byte by byte, so the length stays the same.
 */
#include "text/ascii.hpp"

namespace quellin {

std::string lowerAscii(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) c = toLowerAscii(c);
    return lowered;
}

}  // namespace quellin
