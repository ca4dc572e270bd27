/*
 * Reads JSON from a view with one cursor, at_, that moves forward only. Callers drive it: they
 * take punctuation, read strings and skip values in the order they expect, and the first failure
 * should end the parse, since the cursor is not put back. The cursor never passes the end of the
 * text, which the substr calls rely on. The text and the name of the expected body are views and
 * must outlive the reader.
 */
#include "notes/json_reader.hpp"

#include "text/utf8.hpp"
#include "text/ascii.hpp"

namespace quellin::notes {

// Reports where the cursor stands now, counted from 0, which may be just past the offending byte.
std::unexpected<Error> JsonReader::failure(std::string_view problem) const {
    return fail("the body is not " + std::string(what_) + " in JSON: " + std::string(problem) + " at byte " +
                    std::to_string(at_),
                std::make_error_code(std::errc::invalid_argument));
}

void JsonReader::space() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
        ++at_;
}

// Without a match only white space is consumed, so the caller can try something else at the same
// place.
bool JsonReader::take(char c) {
    space();
    if (at_ < text_.size() && text_[at_] == c) {
        ++at_;
        return true;
    }
    return false;
}

// Looks at no character beyond the word: of "nullx" it takes "null" and leaves "x" for the
// caller's next check to meet.
bool JsonReader::takeWord(std::string_view word) {
    space();
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
}

bool JsonReader::atEnd() {
    space();
    return at_ == text_.size();
}

// Moves past the white space but not the character it returns.
char JsonReader::peek() {
    space();
    return at_ < text_.size() ? text_[at_] : '\0';
}

Result<std::string> JsonReader::string() {
    if (!take('"')) return failure("a string was expected");
    std::string out;
    while (at_ < text_.size()) {
        const char c = text_[at_];
        if (c == '"') {
            ++at_;
            return out;
        }
        // Without the cast, bytes of multi-byte characters could be negative as char and be
        // refused here.
        if (static_cast<unsigned char>(c) < 0x20) return failure("a control character in a string");
        if (c != '\\') {
            // Copies a whole character at a time. A replacement character of length 1 is a byte
            // that failed to decode; a real U+FFFD is three bytes long.
            const DecodedChar decoded = decodeUtf8(text_, at_);
            if (decoded.codePoint == replacementCharacter && decoded.length == 1) return failure("bytes that are not UTF-8");
            out.append(text_, at_, decoded.length);
            at_ += decoded.length;
            continue;
        }
        // A backslash as the last byte leaves the loop and is reported as an unterminated string.
        if (++at_ >= text_.size()) break;
        const char escaped = text_[at_++];
        switch (escaped) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                auto unit = hex4();
                if (!unit) return std::unexpected(unit.error());
                char32_t code = *unit;
                if (code >= 0xD800 && code <= 0xDBFF) {
                    if (text_.substr(at_, 2) != "\\u") return failure("half a surrogate pair");
                    at_ += 2;
                    auto low = hex4();
                    if (!low) return std::unexpected(low.error());
                    if (*low < 0xDC00 || *low > 0xDFFF) return failure("half a surrogate pair");
                    code = 0x10000 + ((code - 0xD800) << 10) + (*low - 0xDC00);
                } else if (code >= 0xDC00 && code <= 0xDFFF) {
                    return failure("half a surrogate pair");
                }
                appendUtf8(out, code);
                break;
            }
            default: return failure("an unknown escape");
        }
    }
    return failure("an unterminated string");
}

Result<void> JsonReader::skipValue(int depth) {
    // Bounds the recursion, and with it the stack a body can use. The outermost value has depth 0,
    // so values at depth 32 still pass.
    if (depth > 32) return failure("nesting too deep");
    const char c = peek();
    if (c == '"') {
        auto text = string();
        if (!text) return std::unexpected(text.error());
        return {};
    }
    if (c == '{' || c == '[') {
        const char close = c == '{' ? '}' : ']';
        ++at_;
        // Empty containers must be settled here, because the loop insists on a member. For the
        // same reason "[1,]" fails: after the comma a value is expected.
        if (take(close)) return {};
        do {
            if (c == '{') {
                if (auto key = string(); !key) return std::unexpected(key.error());
                if (!take(':')) return failure("':' was expected");
            }
            if (auto value = skipValue(depth + 1); !value) return value;
        } while (take(','));
        if (!take(close)) return failure("an unclosed object or array");
        return {};
    }
    if (takeWord("true") || takeWord("false") || takeWord("null")) return {};
    const std::size_t start = at_;
    while (at_ < text_.size() && std::string_view("+-0123456789.eE").find(text_[at_]) != std::string_view::npos) ++at_;
    // An empty run means that no value starts here, as with a stray "}".
    if (at_ == start) return failure("a value was expected");
    return {};
}

// Starts after the "u" and leaves the cursor behind the fourth digit. Both cases are accepted:
// "00E9" and "00e9" give 0xE9.
Result<char32_t> JsonReader::hex4() {
    if (at_ + 4 > text_.size()) return failure("a short \\u escape");
    char32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const char h = toLowerAscii(text_[at_++]);
        const int digit = h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10 : -1;
        if (digit < 0) return failure("a bad \\u escape");
        value = value << 4 | static_cast<char32_t>(digit);
    }
    return value;
}

}  // namespace quellin::notes
