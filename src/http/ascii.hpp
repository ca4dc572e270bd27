#pragma once
// ASCII-only text handling for protocol text (header values, hosts, units),
// independent of the C locale.
#include <string>
#include <string_view>

namespace quellin::http {

constexpr char toLowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (toLowerAscii(a[i]) != toLowerAscii(b[i])) return false;
    }
    return true;
}

// Without the optional spaces and tabs around a field value or list element.
constexpr std::string_view trimWhitespace(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

inline std::string lowerAscii(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) c = toLowerAscii(c);
    return lowered;
}

}  // namespace quellin::http
