/*
 * Copies text for the console, writing control characters and malformed bytes as \x escapes, so
 * that a line break in a file name cannot split a message.
 */
#include "catalogue/console_text.hpp"

#include "text/hex.hpp"
#include "text/utf8.hpp"

namespace quellin {
namespace {

void appendEscaped(std::string& out, std::string_view bytes) {
    for (const char c : bytes) {
        out += "\\x";
        appendHexByte(out, static_cast<unsigned char>(c));
    }
}

}  // namespace

std::string consoleText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const DecodedChar decoded = decodeUtf8(text, at);
        const std::string_view bytes = text.substr(at, decoded.length);
        const bool invalid = decoded.length == 1 && static_cast<unsigned char>(text[at]) >= 0x80;
        // U+0080 to U+009F are controls too; U+0085, stored as C2 85, comes out as two escapes,
        // one per byte.
        const bool control = decoded.codePoint < 0x20 || (decoded.codePoint >= 0x7F && decoded.codePoint <= 0x9F);
        if (invalid || control) appendEscaped(out, bytes);
        else out.append(bytes);
        at += decoded.length;
    }
    return out;
}

}  // namespace quellin
