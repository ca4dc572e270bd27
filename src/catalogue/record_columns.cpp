#include "catalogue/record_columns.hpp"

#include <string_view>
#include <unordered_map>
#include <vector>

#include "catalogue/record_json.hpp"
#include "platform/large_pages.hpp"

namespace quellin {
namespace {

void appendIntegers(std::string& out, std::string_view name, const RecordList& records,
                    std::int64_t RecordView::*member) {
    out += ",\"";
    out += name;
    out += "\":[";
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i > 0) out += ',';
        appendJsonNumber(out, records[i].*member);
    }
    out += ']';
}

// A text column: listed once per distinct value when values repeat enough to
// make the indexes shorter than the texts, else one string per record.
void appendTexts(std::string& out, std::string_view name, const RecordList& records,
                 std::string_view RecordView::*member) {
    out += ",\"";
    out += name;
    out += "\":";
    std::unordered_map<std::string_view, std::size_t> indexOf;
    std::vector<std::string_view> distinct;
    std::vector<std::size_t> at;
    at.reserve(records.size());
    std::size_t textBytes = 0;
    for (const RecordView record : records) {
        const std::string_view text = record.*member;
        textBytes += text.size() + 3;
        const auto [found, added] = indexOf.try_emplace(text, distinct.size());
        if (added) distinct.push_back(text);
        at.push_back(found->second);
    }
    std::size_t distinctBytes = 0;
    for (std::string_view text : distinct) distinctBytes += text.size() + 3;
    std::size_t indexWidth = 2;  // the widest index's digits and a comma
    for (std::size_t n = distinct.size(); n >= 10; n /= 10) ++indexWidth;
    const bool listOnce = distinctBytes + indexWidth * records.size() < textBytes;
    if (!listOnce) {
        out += '[';
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (i > 0) out += ',';
            appendJsonString(out, records[i].*member);
        }
        out += ']';
        return;
    }
    out += "{\"values\":[";
    for (std::size_t i = 0; i < distinct.size(); ++i) {
        if (i > 0) out += ',';
        appendJsonString(out, distinct[i]);
    }
    out += "],\"at\":[";
    for (std::size_t i = 0; i < at.size(); ++i) {
        if (i > 0) out += ',';
        appendJsonNumber(out, std::uint64_t{at[i]});
    }
    out += "]}";
}

}  // namespace

std::string encodeRecordColumns(const RecordList& records, std::uint64_t version) {
    std::string out;
    platform::reserveLarge(out, 128 + encodedSizeHint(records, JsonLayout::Compact) / 2);
    out += "{\"version\":";
    appendJsonNumber(out, version);
    out += ",\"count\":";
    appendJsonNumber(out, std::uint64_t{records.size()});
    forEachRecordMember([&](const auto& member) {
        if constexpr (isTextMember<decltype(member)>)
            appendTexts(out, member.name, records, member.of);
        else
            appendIntegers(out, member.name, records, member.of);
    });
    out += '}';
    return out;
}

}  // namespace quellin
