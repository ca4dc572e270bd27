#include "catalogue/record_json.hpp"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <string_view>

#include "text/hex.hpp"
#include "text/utf8.hpp"

// A writer of our own: the page embeds the dashboard's figures, the latest
// records among them, inside a script element, so strings must escape <, >,
// &, U+2028 and U+2029, and every byte that is not valid UTF-8 must become
// \ufffd. (The record list itself travels apart, in /api/record-columns.)
// General JSON libraries differ on these points.
namespace quellin {
namespace {

template <typename Integer>
void appendInteger(std::string& out, Integer value) {
    char digits[24];
    const auto written = std::to_chars(std::begin(digits), std::end(digits), value);
    out.append(digits, written.ptr);
}

void appendHexEscape(std::string& out, unsigned value) {
    out += "\\u";
    appendHex(out, value, 4);
}

bool needsEscape(unsigned char byte) {
    return byte < 0x20 || byte == '"' || byte == '\\' || byte == '<' || byte == '>' || byte == '&';
}

// Runs of bytes that stand as they are are copied whole: record fields are
// mostly such runs, and an answer holds tens of thousands of them.
void appendString(std::string& out, std::string_view text) {
    out += '"';
    std::size_t runStart = 0;
    std::size_t at = 0;
    const auto endRun = [&] { out.append(text, runStart, at - runStart); };
    while (at < text.size()) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {
            if (!needsEscape(byte)) {
                ++at;
                continue;
            }
            endRun();
            switch (byte) {
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '\b': out += "\\b"; break;
                case '\f': out += "\\f"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                default: appendHexEscape(out, byte); break;
            }
            runStart = ++at;
            continue;
        }
        const DecodedChar decoded = decodeUtf8(text, at);
        if (decoded.length == 1) {
            endRun();
            out += "\\ufffd";
            runStart = ++at;
        } else if (decoded.codePoint == 0x2028 || decoded.codePoint == 0x2029) {
            endRun();
            appendHexEscape(out, decoded.codePoint);
            runStart = at += decoded.length;
        } else {
            at += decoded.length;
        }
    }
    endRun();
    out += '"';
}

// Emits members with the separators and indentation of one layout.
class ObjectWriter {
public:
    ObjectWriter(std::string& out, JsonLayout layout) : out_(out), layout_(layout) {}

    void begin() { out_ += '{'; }
    void end() {
        if (layout_ == JsonLayout::Indented) out_ += "\n    ";
        out_ += '}';
    }
    void text(std::string_view name, std::string_view value) {
        key(name);
        appendString(out_, value);
    }
    void integer(std::string_view name, std::int64_t value) {
        key(name);
        appendJsonNumber(out_, value);
    }

private:
    void key(std::string_view name) {
        if (!first_) out_ += ',';
        first_ = false;
        if (layout_ == JsonLayout::Indented) out_ += "\n        ";
        out_ += '"';
        out_ += name;
        out_ += layout_ == JsonLayout::Indented ? "\": " : "\":";
    }

    std::string& out_;
    JsonLayout layout_;
    bool first_ = true;
};

void appendRecord(std::string& out, const RecordView& record, JsonLayout layout) {
    ObjectWriter object(out, layout);
    object.begin();
    forEachRecordMember([&](const auto& member) {
        const auto& value = record.*member.of;
        if constexpr (isTextMember<decltype(member)>) {
            if (member.whenEmpty == WhenEmpty::Written || !value.empty()) object.text(member.name, value);
        } else {
            if (member.whenEmpty == WhenEmpty::Written || value != 0) object.integer(member.name, value);
        }
    });
    object.end();
}

// The first `count` of `records`, a RecordList or a span of views.
template <class Records>
void appendRecordsOf(std::string& out, const Records& records, std::size_t count, JsonLayout layout) {
    if (count == 0) {
        out += "[]";
        return;
    }
    out += '[';
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) out += ',';
        if (layout == JsonLayout::Indented) out += "\n    ";
        appendRecord(out, records[i], layout);
    }
    if (layout == JsonLayout::Indented) out += '\n';
    out += ']';
}

}  // namespace

std::size_t encodedSizeHint(const RecordList& records, JsonLayout layout) {
    // Member names, punctuation and numbers take about this much per record.
    const std::size_t framing = layout == JsonLayout::Compact ? 170 : 290;
    std::size_t size = 2;
    for (const RecordView record : records) {
        size += framing;
        forEachRecordMember([&](const auto& member) {
            if constexpr (isTextMember<decltype(member)>) size += (record.*member.of).size();
        });
    }
    return size;
}

std::string encodeRecords(const RecordList& records, JsonLayout layout) {
    std::string out;
    out.reserve(encodedSizeHint(records, layout));
    appendRecords(out, records, layout);
    return out;
}

void appendRecords(std::string& out, const RecordList& records, JsonLayout layout) {
    appendRecordsOf(out, records, records.size(), layout);
}

void appendRecords(std::string& out, const RecordList& records, std::size_t count, JsonLayout layout) {
    appendRecordsOf(out, records, std::min(count, records.size()), layout);
}

void appendRecords(std::string& out, std::span<const RecordView> records, JsonLayout layout) {
    appendRecordsOf(out, records, records.size(), layout);
}

std::string encodeJsonString(std::string_view text) {
    std::string out;
    appendString(out, text);
    return out;
}

void appendJsonString(std::string& out, std::string_view text) { appendString(out, text); }

void appendJsonNumber(std::string& out, std::int64_t value) { appendInteger(out, value); }
void appendJsonNumber(std::string& out, std::uint64_t value) { appendInteger(out, value); }

}  // namespace quellin
