#include "catalogue/trim.hpp"

#include "text/utf8.hpp"

namespace quellin {
namespace {

constexpr bool isAsciiSpace(unsigned char byte) {
    return byte == ' ' || (byte >= '\t' && byte <= '\r');
}

constexpr bool isUnicodeSpace(char32_t c) {
    return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
           c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Length of the white-space character that ends `text`, or 0. Every
// non-ASCII white-space character is two or three bytes long and begins with
// a lead byte, so matching the encoded suffix is the same as decoding the
// last character.
std::size_t trailingSpaceLength(std::string_view text) {
    if (text.empty()) return 0;
    const auto last = static_cast<unsigned char>(text.back());
    if (last < 0x80) return isAsciiSpace(last) ? 1 : 0;
    for (std::size_t length : {std::size_t{2}, std::size_t{3}}) {
        if (text.size() < length) break;
        const std::size_t start = text.size() - length;
        const DecodedChar decoded = decodeUtf8(text, start);
        if (decoded.length == length && isUnicodeSpace(decoded.codePoint)) return length;
    }
    return 0;
}

}  // namespace

std::string_view trimSpace(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const auto byte = static_cast<unsigned char>(text[begin]);
        if (byte < 0x80) {
            if (!isAsciiSpace(byte)) break;
            ++begin;
            continue;
        }
        const DecodedChar decoded = decodeUtf8(text, begin);
        if (decoded.length == 1 || !isUnicodeSpace(decoded.codePoint)) break;
        begin += decoded.length;
    }
    text.remove_prefix(begin);
    while (const std::size_t length = trailingSpaceLength(text)) text.remove_suffix(length);
    return text;
}

}  // namespace quellin
