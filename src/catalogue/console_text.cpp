#include "catalogue/console_text.hpp"

#include "calendar/utf8.hpp"

namespace quellin {
namespace {

void appendEscaped(std::string& out, std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        out += "\\x";
        out += digits[byte >> 4];
        out += digits[byte & 0xF];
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
        const bool control = decoded.codePoint < 0x20 || (decoded.codePoint >= 0x7F && decoded.codePoint <= 0x9F);
        if (invalid || control) appendEscaped(out, bytes);
        else out.append(bytes);
        at += decoded.length;
    }
    return out;
}

}  // namespace quellin
