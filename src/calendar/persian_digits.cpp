/*
 * Copies text in one pass, stepping by byte through ASCII and by decoded sequence above it.
 */
#include "calendar/persian_digits.hpp"

#include "text/utf8.hpp"

namespace quellin {

std::string toFarsiNumbers(std::string_view s) {
    std::string out;
    // A Persian digit takes two bytes, so text of ASCII digits exactly doubles.
    out.reserve(s.size() * 2);
    std::size_t at = 0;
    while (at < s.size()) {
        const char byte = s[at];
        if (byte >= '0' && byte <= '9') {
            appendUtf8(out, farsiDigits[static_cast<std::size_t>(byte - '0')]);
            ++at;
        } else if (static_cast<unsigned char>(byte) < 0x80) {
            out += byte;
            ++at;
        } else {
            const DecodedChar decoded = decodeUtf8(s, at);
            // From 0x80 up, a well-formed sequence has at least two bytes.
            if (decoded.length == 1) appendUtf8(out, replacementCharacter);
            else out.append(s.substr(at, decoded.length));
            at += decoded.length;
        }
    }
    return out;
}

}  // namespace quellin
