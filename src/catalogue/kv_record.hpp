#pragma once
// The key:value fields of an event line.
#include <map>
#include <span>
#include <string>
#include <string_view>

namespace quellin {

// A missing key reads as empty text.
class KVRecord {
public:
    std::string_view get(std::string_view key) const {
        const auto found = values_.find(key);
        return found == values_.end() ? std::string_view() : std::string_view(found->second);
    }
    void set(std::string_view key, std::string value) { values_.insert_or_assign(std::string(key), std::move(value)); }
    std::size_t size() const { return values_.size(); }

private:
    std::map<std::string, std::string, std::less<>> values_;
};

// Values longer than this are cut: no real card, channel or number comes
// near it.
inline constexpr std::size_t maxValueBytes = 1024;

// Each field splits at its first ':'; fields without one are skipped, the
// key is kept as written, the value keeps only space and printable ASCII
// (code points 32 to 126), trimmed of spaces and cut at maxValueBytes,
// "FileName" is never stored and a later field replaces an earlier one with
// the same key.
KVRecord parseKV(std::span<const std::string_view> fields);

}  // namespace quellin
