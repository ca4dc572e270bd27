#include "catalogue/kv_record.hpp"

namespace quellin {

namespace {

// A byte from 32 to 126 is always a whole character in UTF-8, and every
// other byte belongs to a character (or invalid sequence) that is dropped.
constexpr bool isPrintable(char byte) { return byte >= 32 && byte <= 126; }

// The value's space and printable ASCII, trimmed, cut at `limit` bytes
// without copying more than that of a value that may be megabytes long.
std::string cleanValueCut(std::string_view text, std::size_t limit) {
    std::string kept;
    std::size_t at = 0;
    for (; at < text.size() && kept.size() < limit; ++at) {
        const char byte = text[at];
        if (!isPrintable(byte) || (byte == ' ' && kept.empty())) continue;
        kept += byte;
    }
    // Trailing spaces go unless something printable follows past the cut.
    bool more = false;
    for (; at < text.size() && !more; ++at) more = isPrintable(text[at]) && text[at] != ' ';
    if (!more)
        while (!kept.empty() && kept.back() == ' ') kept.pop_back();
    return kept;
}

}  // namespace

KVRecord parseKV(std::span<const std::string_view> fields) {
    KVRecord record;
    for (const std::string_view field : fields) {
        const std::size_t colon = field.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view key = field.substr(0, colon);
        if (key == "FileName") continue;
        record.set(key, cleanValueCut(field.substr(colon + 1), maxValueBytes));
    }
    return record;
}

}  // namespace quellin
