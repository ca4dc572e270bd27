#include "catalogue/dashboard_figures.hpp"

#include <algorithm>
#include <map>
#include <string_view>
#include <unordered_map>

#include "catalogue/record_json.hpp"

namespace quellin {
namespace {

// Counts per text of one member. The list is newest first, so records of one
// date or channel mostly follow each other: a repeat of the last text is
// counted without a look-up.
class TextCounts {
public:
    void add(std::string_view text) {
        if (last_ == nullptr || last_->first != text) last_ = &*counts_.try_emplace(text, 0).first;
        ++last_->second;
    }

    // The counts by JSON text, in the JSON text's byte order.
    std::map<std::string, std::size_t> byJsonText() const {
        std::map<std::string, std::size_t> merged;
        for (const auto& [text, count] : counts_) merged[encodeJsonString(text)] += count;
        return merged;
    }

private:
    std::unordered_map<std::string_view, std::size_t> counts_;
    // Elements keep their place when the map grows.
    std::pair<const std::string_view, std::size_t>* last_ = nullptr;
};

void appendPairs(std::string& out, const std::map<std::string, std::size_t>& counts) {
    out += '[';
    bool first = true;
    for (const auto& [json, count] : counts) {
        if (!first) out += ',';
        first = false;
        out += '[';
        out += json;
        out += ',';
        appendJsonNumber(out, std::uint64_t{count});
        out += ']';
    }
    out += ']';
}

}  // namespace

std::string encodeDashboardFigures(const RecordList& records, std::uint64_t version) {
    std::int64_t storage = 0;
    TextCounts dates;
    TextCounts channels;
    TextCounts dirs;
    for (const RecordView record : records) {
        storage += record.Size;
        if (!record.Date.empty()) dates.add(record.Date);
        channels.add(record.Channel);
        dirs.add(record.Dir);
    }
    std::string out = "{\"version\":";
    appendJsonNumber(out, version);
    out += ",\"total\":";
    appendJsonNumber(out, std::uint64_t{records.size()});
    out += ",\"storage\":";
    appendJsonNumber(out, storage);
    out += ",\"channels\":";
    appendJsonNumber(out, std::uint64_t{channels.byJsonText().size()});
    out += ",\"dates\":";
    appendPairs(out, dates.byJsonText());
    out += ",\"dirs\":";
    appendPairs(out, dirs.byJsonText());
    out += ",\"recent\":";
    appendRecords(out, records, dashboardRecentCount, JsonLayout::Compact);
    out += '}';
    return out;
}

}  // namespace quellin
