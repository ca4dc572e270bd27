#pragma once
// ASCII rules for protocol and file-system text (header values, hosts, units,
// device names, numbers), independent of the C locale: bytes outside A-Z
// keep their case, UTF-8 included.
#include <string>
#include <string_view>

namespace quellin {

constexpr char toLowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (toLowerAscii(a[i]) != toLowerAscii(b[i])) return false;
    }
    return true;
}

std::string lowerAscii(std::string_view text);

// Without the spaces and tabs at either end (HTTP's optional white space
// around a field value or list element).
constexpr std::string_view trimSpacesAndTabs(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace quellin
