#include "catalogue/kv_record.hpp"

#include "catalogue/trim.hpp"

namespace quellin {

std::string cleanValue(std::string_view text) {
    // A byte from 32 to 126 is always a whole character in UTF-8, and every
    // other byte belongs to a character (or invalid sequence) that is dropped.
    std::string kept;
    kept.reserve(text.size());
    for (const char byte : text)
        if (byte >= 32 && byte <= 126) kept += byte;
    return std::string(trimSpace(kept));
}

KVRecord parseKV(std::span<const std::string_view> fields) {
    KVRecord record;
    for (const std::string_view field : fields) {
        const std::size_t colon = field.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view key = field.substr(0, colon);
        if (key == "FileName") continue;
        record.set(key, cleanValue(field.substr(colon + 1)));
    }
    return record;
}

}  // namespace quellin
