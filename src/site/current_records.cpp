#include "site/current_records.hpp"

#include <algorithm>
#include <exception>
#include <unordered_map>

#include "catalogue/record_columns.hpp"
#include "catalogue/record_json.hpp"
#include "common/escaped_failure.hpp"
#include "site/page_data.hpp"

namespace quellin::site {
namespace {

// Enough to cover a page that polls every few seconds and a day's calls;
// a client further behind gets the whole list.
constexpr std::size_t historySets = 256;
constexpr std::size_t historyNames = 100'000;

// Makes a part of a snapshot once, on whichever thread asks first. Nothing
// may leave std::call_once: the statically linked runtime cannot unwind
// through it and would abort. A failure there is memory running out, which
// ends the program with its one line, as it does on the main thread.
template <class Make>
void makeOnce(std::once_flag& flag, Make&& make) {
    std::call_once(flag, [&make] {
        try {
            make();
        } catch (...) {
            endOnEscapedFailure(std::current_exception());
        }
    });
}

std::string versionMember(std::uint64_t version) { return "{\"version\":" + std::to_string(version); }

std::string wholeList(const RecordsSnapshot& snapshot) {
    return versionMember(snapshot.version()) + ",\"today\":" + encodeJsonString(snapshot.todayJalali()) +
           ",\"reset\":true,\"records\":" + encodeRecords(snapshot.records(), JsonLayout::Compact) + "}";
}

}  // namespace

RecordsSnapshot::RecordsSnapshot(std::uint64_t version, std::string todayJalali, SharedRecords records)
    : version_(version), todayJalali_(std::move(todayJalali)), records_(std::move(records)) {}

std::optional<std::size_t> RecordsSnapshot::positionOf(std::string_view filename) const {
    // Made on the first look-up, after the start rather than before it.
    const RecordList& records = *records_;
    makeOnce(byFilenameOnce_, [this, &records] {
        byFilename_.reserve(records.size());
        for (std::size_t i = 0; i < records.size(); ++i)
            if (!records[i].Filename.empty()) byFilename_.push_back(static_cast<std::uint32_t>(i));
        std::stable_sort(byFilename_.begin(), byFilename_.end(), [&records](std::uint32_t a, std::uint32_t b) {
            return records[a].Filename < records[b].Filename;
        });
    });
    const auto found = std::lower_bound(byFilename_.begin(), byFilename_.end(), filename,
                                        [&records](std::uint32_t position, std::string_view name) {
                                            return std::string_view(records[position].Filename) < name;
                                        });
    if (found == byFilename_.end() || records[*found].Filename != filename) return std::nullopt;
    return *found;
}

const RealNames& RecordsSnapshot::realNames() const {
    makeOnce(realNamesOnce_, [this] { realNames_ = realNamesOf(*records_); });
    return realNames_;
}

const std::string& RecordsSnapshot::pageData() const {
    makeOnce(pageDataOnce_, [this] { pageData_ = encodePageData(*records_, todayJalali_, version_); });
    return pageData_;
}

std::string RecordsSnapshot::recordsJSON() const { return encodeRecords(*records_, JsonLayout::Indented); }

void RecordsSnapshot::prepareColumns() const {
    makeOnce(columnsOnce_, [this] { firstColumns_ = encodeRecordColumns(*records_, version_); });
}

std::string RecordsSnapshot::recordColumns() const {
    // A request that comes while they are made ahead waits for them.
    prepareColumns();
    {
        std::lock_guard guard(columnsLock_);
        if (!columnsTaken_) {
            columnsTaken_ = true;
            return std::move(firstColumns_);
        }
    }
    return encodeRecordColumns(*records_, version_);
}

CurrentRecords::CurrentRecords(SharedRecords records, std::string todayJalali, std::uint64_t firstVersion)
    : current_(std::make_shared<const RecordsSnapshot>(firstVersion, std::move(todayJalali), std::move(records))) {}

std::shared_ptr<const RecordsSnapshot> CurrentRecords::current() const {
    std::lock_guard guard(lock_);
    return current_;
}

void CurrentRecords::publish(SharedRecords records, std::string todayJalali, std::vector<RecordChange> changes,
                             bool unnamed) {
    const std::uint64_t version = current()->version() + 1;
    // Built outside the lock: readers keep the old list meanwhile.
    auto next = std::make_shared<const RecordsSnapshot>(version, std::move(todayJalali), std::move(records));
    std::lock_guard guard(lock_);
    historyNames_ += changes.size();
    history_.push_back({version, std::move(changes), unnamed});
    while (history_.size() > historySets || (historyNames_ > historyNames && history_.size() > 1)) {
        historyNames_ -= history_.front().changes.size();
        history_.pop_front();
    }
    current_ = std::move(next);
}

std::size_t CurrentRecords::historyLength() const {
    std::lock_guard guard(lock_);
    return history_.size();
}

std::string CurrentRecords::changesSince(std::optional<std::uint64_t> since) const {
    std::shared_ptr<const RecordsSnapshot> snapshot;
    // Whether each name existed at `since`: its first mention after it says.
    std::unordered_map<std::string, bool> existedBefore;
    bool whole = false;
    {
        std::lock_guard guard(lock_);
        snapshot = current_;
        const std::uint64_t version = snapshot->version();
        if (since && *since == version) return versionMember(version) + "}";
        // Another run's version, a future one, or one older than the history.
        const std::uint64_t oldest = history_.empty() ? version : history_.front().version - 1;
        whole = !since || *since > version || *since < oldest;
        for (const ChangeSet& set : history_) {
            if (whole) break;
            if (set.version <= *since) continue;
            if (set.unnamed) whole = true;
            for (const RecordChange& change : set.changes) existedBefore.try_emplace(change.filename, change.existedBefore);
        }
    }
    if (whole) return wholeList(*snapshot);

    std::vector<std::size_t> added;
    std::vector<std::size_t> changed;
    std::vector<std::string_view> removed;
    for (const auto& [filename, before] : existedBefore) {
        const auto position = snapshot->positionOf(filename);
        if (position) (before ? changed : added).push_back(*position);
        else if (before) removed.push_back(filename);
    }
    // Newest first, as in the list.
    std::sort(added.begin(), added.end());
    std::sort(changed.begin(), changed.end());
    std::sort(removed.begin(), removed.end());
    const auto recordsAt = [&](const std::vector<std::size_t>& positions) {
        std::vector<RecordView> records;
        records.reserve(positions.size());
        for (const std::size_t position : positions) records.push_back(snapshot->records()[position]);
        std::string json;
        appendRecords(json, records, JsonLayout::Compact);
        return json;
    };
    std::string body = versionMember(snapshot->version()) + ",\"today\":" + encodeJsonString(snapshot->todayJalali()) +
                       ",\"added\":" + recordsAt(added) + ",\"changed\":" + recordsAt(changed) + ",\"removed\":[";
    for (std::size_t i = 0; i < removed.size(); ++i) {
        if (i > 0) body += ',';
        body += encodeJsonString(removed[i]);
    }
    body += "],\"total\":" + std::to_string(snapshot->records().size()) + "}";
    return body;
}

}  // namespace quellin::site
