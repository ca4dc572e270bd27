#include "catalogue/record_columns.hpp"

#include <string_view>
#include <functional>
#include <vector>

#include <boost/unordered/unordered_flat_map.hpp>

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
        appendJsonNumber(out, records.number(i, member));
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
    // Each distinct text numbered in the order it first appears: by the
    // list's own number for the texts it keeps once, else by looking it up.
    // An open table: half a million names, each its own, are half a million
    // look-ups, which a table of nodes makes a cache miss and an allocation each.
    boost::unordered_flat_map<std::string_view, std::size_t, std::hash<std::string_view>> indexOf;
    constexpr std::size_t unnumbered = ~std::size_t{0};
    std::vector<std::size_t> byValueNumber;
    std::vector<std::string_view> distinct;
    std::vector<std::size_t> at;
    at.reserve(records.size());
    std::size_t textBytes = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::string_view text = records.text(i, member);
        textBytes += text.size() + 3;
        std::size_t* number = nullptr;
        if (const auto valueNumber = records.valueNumber(i, member)) {
            if (byValueNumber.empty()) byValueNumber.assign(records.valueCount(), unnumbered);
            number = &byValueNumber[*valueNumber];
        } else {
            if (indexOf.empty()) indexOf.reserve(records.size());
            number = &indexOf.try_emplace(text, unnumbered).first->second;
        }
        if (*number == unnumbered) {
            *number = distinct.size();
            distinct.push_back(text);
        }
        at.push_back(*number);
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
            appendJsonString(out, records.text(i, member));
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
    // Numbers, the repeated texts' indexes and punctuation take about this
    // much per record, besides the texts of its own.
    platform::reserveLarge(out, 128 + 64 * records.size() + records.ownTextBytes());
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
