/*
 * Rewrites a telephone number as one run of Latin digits. One pass over the text gathers the
 * digits, drops separators and remembers a leading plus; the prefix rules then work on the
 * gathered digits alone, and the first that fits decides.
 */
#include "notes/phone_number.hpp"

#include "text/utf8.hpp"

namespace quellin::notes {
namespace {

// The digit's value, or -1.
int digitValue(char32_t c) {
    if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
    if (c >= 0x06F0 && c <= 0x06F9) return static_cast<int>(c - 0x06F0);
    if (c >= 0x0660 && c <= 0x0669) return static_cast<int>(c - 0x0660);
    return -1;
}

// Marks people and spreadsheets put between or around the digits.
bool isSeparator(char32_t c) {
    switch (c) {
        case U' ': case U'\t': case U'-': case U'.': case U'/': case U'\'':
        case U'(': case U')': case U'[': case U']': case U'{': case U'}':
        case 0x00A0: case 0x202F: case 0x3000: case 0xFEFF:  // no-break spaces, byte-order mark
        case 0x2212: case 0xFE58: case 0xFE63: case 0xFF0D:  // minus and small or wide hyphens
        case 0x200C: case 0x200D: case 0x200E: case 0x200F:  // joiners, direction marks
            return true;
        default:
            return (c >= 0x2000 && c <= 0x200A) ||  // spaces of set widths
                   (c >= 0x2010 && c <= 0x2015) ||  // hyphens and dashes
                   (c >= 0x202A && c <= 0x202E) ||  // direction embeddings
                   (c >= 0x2066 && c <= 0x2069);    // direction isolates
    }
}

std::string prefixed(std::string_view prefix, std::string_view digits) {
    std::string out;
    out.reserve(prefix.size() + digits.size());
    out.append(prefix).append(digits);
    return out;
}

// Nothing after the country code stays nothing, so "+98" alone gives "" and not "0". A zero
// already there, as in "+98 0912...", is not doubled.
std::string withLeadingZero(std::string_view national) {
    if (national.empty()) return {};
    return prefixed(national.starts_with('0') ? "" : "0", national);
}

}  // namespace

std::string normalisePhoneNumber(std::string_view text) {
    std::string digits;
    bool plus = false;
    for (std::size_t at = 0; at < text.size();) {
        const DecodedChar decoded = decodeUtf8(text, at);
        at += decoded.length;
        if (const int value = digitValue(decoded.codePoint); value >= 0) {
            digits += static_cast<char>('0' + value);
        } else if (decoded.codePoint == U'+' && digits.empty() && !plus) {
            // A plus counts once and only ahead of the first digit; anywhere else it falls to the
            // branch below and the whole text is refused.
            plus = true;
        } else if (!isSeparator(decoded.codePoint)) {
            return {};
        }
    }
    if (digits.empty()) return {};
    // Tested before the length rules, or "+45 12 34 56 78", ten digits, would gain a 0 instead of
    // becoming "004512345678".
    if (plus) return digits.starts_with("98") ? withLeadingZero(std::string_view(digits).substr(2)) : prefixed("00", digits);
    if (digits.starts_with("0098")) return withLeadingZero(std::string_view(digits).substr(4));
    // The length matters because a national number may itself begin with 98: "9812345678" has ten
    // digits and becomes "09812345678" on the next line.
    if (digits.size() == 12 && digits.starts_with("98")) return withLeadingZero(std::string_view(digits).substr(2));
    if (digits.size() == 10 && digits[0] != '0') return prefixed("0", digits);
    // Short numbers such as "110" and those already in the common form pass unchanged.
    return digits;
}

}  // namespace quellin::notes
