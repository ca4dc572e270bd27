/*
 * Converts between the escaped form of a path and its raw bytes. Decoding can fail, encoding
 * cannot. Both work byte by byte and do not check whether the bytes form valid UTF-8.
 */
#include "http/percent_encoding.hpp"

#include "text/hex.hpp"

namespace quellin::http {
namespace {

// Unreserved characters, the sub-delimiters that carry no meaning inside a
// path, ":" , "@" and the separator "/".
bool staysLiteral(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
        case '-': case '.': case '_': case '~':
        case '$': case '&': case '+': case ',': case ';': case '=':
        case ':': case '@': case '/':
            return true;
        default:
            return false;
    }
}

}  // namespace

std::optional<std::string> percentDecode(std::string_view raw) {
    std::string decoded;
    decoded.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == '%') {
            // Both digits must lie inside the text: "%4" has size 2 and fails at i = 0, while
            // "%41" passes.
            if (i + 2 >= raw.size()) return std::nullopt;
            int high = hexValue(raw[i + 1]);
            int low = hexValue(raw[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            c = static_cast<char>(high * 16 + low);
            // Steps over the digits so that the result is not decoded again: "%2541" gives "%41",
            // not "A".
            i += 2;
        }
        // Tested after decoding, so it catches "%00" as well as a raw NUL.
        if (c == '\0') return std::nullopt;
        decoded += c;
    }
    return decoded;
}

std::string percentEncodePath(std::string_view path) {
    std::string encoded;
    encoded.reserve(path.size());
    for (char c : path) {
        // As a plain char, a byte from 0x80 up may be negative; unsigned, it is a value from 0 to
        // 255.
        auto byte = static_cast<unsigned char>(c);
        if (staysLiteral(byte)) {
            encoded += c;
        } else {
            // "%" itself is escaped too, so "/50% off" becomes "/50%25%20off" and decodes back
            // unchanged.
            encoded += '%';
            appendHexByte(encoded, byte, HexLetters::Upper);
        }
    }
    return encoded;
}

}  // namespace quellin::http
