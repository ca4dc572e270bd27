#include "notes/note_requests.hpp"

#include "calendar/utf8.hpp"
#include "catalogue/record_json.hpp"

namespace quellin::notes {
namespace {

char lowered(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowered(a[i]) != lowered(b[i])) return false;
    return true;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool namesThisListener(std::string_view origin, std::uint16_t port) {
    const std::string portText = std::to_string(port);
    for (std::string_view host : {std::string_view("http://127.0.0.1:"), std::string_view("http://localhost:")}) {
        if (origin.size() == host.size() + portText.size() && origin.starts_with(host) && origin.ends_with(portText))
            return true;
    }
    return false;
}

// A small reader for the one JSON object a note body is.
class JsonReader {
public:
    explicit JsonReader(std::string_view text) : text_(text) {}

    std::unexpected<Error> failure(std::string_view what) const {
        return fail("the body is not a note in JSON: " + std::string(what) + " at byte " + std::to_string(at_),
                    std::make_error_code(std::errc::invalid_argument));
    }
    void space() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
            ++at_;
    }
    bool take(char c) {
        space();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    bool takeWord(std::string_view word) {
        space();
        if (text_.substr(at_, word.size()) != word) return false;
        at_ += word.size();
        return true;
    }
    bool atEnd() {
        space();
        return at_ == text_.size();
    }
    char peek() {
        space();
        return at_ < text_.size() ? text_[at_] : '\0';
    }

    Result<std::string> string() {
        if (!take('"')) return failure("a string was expected");
        std::string out;
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c == '"') {
                ++at_;
                return out;
            }
            if (static_cast<unsigned char>(c) < 0x20) return failure("a control character in a string");
            if (c != '\\') {
                const DecodedChar decoded = decodeUtf8(text_, at_);
                if (decoded.codePoint == replacementCharacter && decoded.length == 1) return failure("bytes that are not UTF-8");
                out.append(text_, at_, decoded.length);
                at_ += decoded.length;
                continue;
            }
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

    // Any value, read and dropped (members the note does not use).
    Result<void> skipValue(int depth = 0) {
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
        if (at_ == start) return failure("a value was expected");
        return {};
    }

private:
    Result<char32_t> hex4() {
        if (at_ + 4 > text_.size()) return failure("a short \\u escape");
        char32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const char h = lowered(text_[at_++]);
            const int digit = h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10 : -1;
            if (digit < 0) return failure("a bad \\u escape");
            value = value << 4 | static_cast<char32_t>(digit);
        }
        return value;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace

std::optional<Refusal> checkPageWrite(const WriteRequest& request) {
    const bool fromPage = request.fetchSite ? *request.fetchSite == "same-origin"
                                            : request.origin && namesThisListener(*request.origin, request.port);
    if (!fromPage) return Refusal{403, "Notes can be changed only from the page itself.\n"};
    const std::string_view type = request.contentType ? trimmed(request.contentType->substr(0, request.contentType->find(';'))) : "";
    if (request.expectsJson && !equalsIgnoringCase(type, "application/json")) return Refusal{400, "The body must be application/json.\n"};
    if (request.bodyBytes > request.bodyLimit) {
        return Refusal{400, "The body is larger than " + std::to_string(request.bodyLimit / 1024) + " KiB.\n"};
    }
    return std::nullopt;
}

Result<NoteInput> parseNoteBody(std::string_view json) {
    JsonReader reader(json);
    NoteInput note;
    if (!reader.take('{')) return reader.failure("an object was expected");
    if (!reader.take('}')) {
        do {
            auto key = reader.string();
            if (!key) return std::unexpected(key.error());
            if (!reader.take(':')) return reader.failure("':' was expected");
            std::string* member = *key == "text" ? &note.text : *key == "flag" ? &note.flag : nullptr;
            if (member != nullptr && reader.peek() == '"') {
                auto value = reader.string();
                if (!value) return std::unexpected(value.error());
                *member = std::move(*value);
            } else if (member != nullptr && !reader.takeWord("null")) {
                return reader.failure("\"" + *key + "\" must be a string");
            } else if (member == nullptr) {
                if (auto skipped = reader.skipValue(); !skipped) return std::unexpected(skipped.error());
            }
        } while (reader.take(','));
        if (!reader.take('}')) return reader.failure("'}' was expected");
    }
    if (!reader.atEnd()) return reader.failure("text after the object");
    return note;
}

std::string noteJson(const Note& note) {
    std::string out = "{\"text\":";
    appendJsonString(out, note.text);
    out += ",\"flag\":";
    appendJsonString(out, note.flag);
    out += ",\"updated\":";
    appendJsonNumber(out, note.updated);
    out += '}';
    return out;
}

std::string notesJson(const std::vector<NamedNote>& notes) {
    std::string out = "{";
    for (const NamedNote& named : notes) {
        if (out.size() > 1) out += ',';
        appendJsonString(out, named.filename);
        out += ':';
        out += noteJson(named.note);
    }
    out += '}';
    return out;
}

}  // namespace quellin::notes
