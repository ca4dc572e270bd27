#include "catalogue/header_tags.hpp"

#include <cstring>

// A purpose-built matcher instead of a regular-expression engine: every match
// begins with '-', so one memchr pass over the file visits each candidate
// start in order, and the first success of each tag is its leftmost match.
// The expressions need no backtracking: "\s*" is followed by ':' or by a
// class without white space, and each capture class is followed by something
// outside it, so greedy runs decide every match.
//
// Matching bytes instead of characters gives the same spans: white space,
// '-', ':', digits and letters are ASCII, and no byte of a multi-byte
// character or of an invalid sequence is ASCII, so such bytes fall only into
// the negated class [^\s-], as their characters (or U+FFFD) would.
namespace quellin {
namespace {

constexpr bool isSpace(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }
constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool isWordChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
constexpr bool isValueChar(char c) { return !isSpace(c) && c != '-'; }

class Matcher {
public:
    Matcher(std::string_view text, std::size_t at) : text_(text), at_(at) {}

    bool literal(std::string_view expected) {
        if (text_.substr(at_, expected.size()) != expected) return false;
        at_ += expected.size();
        return true;
    }
    void skipSpace() {
        while (at_ < text_.size() && isSpace(text_[at_])) ++at_;
    }
    // "name\s*:\s*" after the hyphen.
    bool tagHead(std::string_view name) {
        if (!literal(name)) return false;
        skipSpace();
        if (!literal(":")) return false;
        skipSpace();
        return true;
    }
    // A greedy run of at least one character of a class.
    template <class Class>
    std::optional<std::string_view> run(Class inClass) {
        const std::size_t start = at_;
        while (at_ < text_.size() && inClass(text_[at_])) ++at_;
        if (at_ == start) return std::nullopt;
        return text_.substr(start, at_ - start);
    }

private:
    std::string_view text_;
    std::size_t at_;
};

template <class Class>
std::optional<std::string_view> simpleTag(std::string_view text, std::size_t at, std::string_view name,
                                          Class valueClass) {
    Matcher matcher(text, at);
    if (!matcher.tagHead(name)) return std::nullopt;
    return matcher.run(valueClass);
}

std::optional<std::string_view> durationTag(std::string_view text, std::size_t at) {
    Matcher matcher(text, at);
    if (!matcher.tagHead("Duration")) return std::nullopt;
    const auto digits = matcher.run(isDigit);
    if (!digits) return std::nullopt;
    matcher.skipSpace();
    if (!matcher.literal("s")) return std::nullopt;
    return digits;
}

std::string_view numValue(std::string_view text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && text[end] >= 0x20 && text[end] <= 0x7E) ++end;
    std::string_view value = text.substr(at, end - at);
    // Only printable ASCII is left, so space is the one white space.
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
    return value;
}

}  // namespace

HeaderTags findHeaderTags(std::string_view text) {
    HeaderTags tags;
    const auto allFound = [&] {
        return tags.date && tags.time && tags.duration && tags.type && tags.cid && tags.num;
    };
    const char* const begin = text.data();
    std::size_t from = 0;
    while (from < text.size() && !allFound()) {
        const void* hit = std::memchr(begin + from, '-', text.size() - from);
        if (hit == nullptr) break;
        const auto at = static_cast<std::size_t>(static_cast<const char*>(hit) - begin) + 1;
        from = at;
        if (at >= text.size()) break;
        switch (text[at]) {
            case 'D':
                if (!tags.date) tags.date = simpleTag(text, at, "Date", isValueChar);
                if (!tags.duration) tags.duration = durationTag(text, at);
                break;
            case 'T':
                if (!tags.time) tags.time = simpleTag(text, at, "Time", isValueChar);
                if (!tags.type) tags.type = simpleTag(text, at, "Type", isWordChar);
                break;
            case 'C':
                if (!tags.cid) tags.cid = simpleTag(text, at, "CID", isDigit);
                break;
            case 'N':
                if (!tags.num && text.substr(at, 6) == "Num : ") tags.num = numValue(text, at + 6);
                break;
            default:
                break;
        }
    }
    return tags;
}

}  // namespace quellin
