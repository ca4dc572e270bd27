#include "catalogue/folder_watch.hpp"

#include <algorithm>
#include <functional>

#include "catalogue/batch_extraction.hpp"
#include "catalogue/console_text.hpp"
#include "catalogue/recording_listing.hpp"
#include "common/console.hpp"

namespace quellin {
namespace {

// Looks between two writes of the index: it holds every record, so it is
// not rewritten for each call that arrives on a busy day.
constexpr int indexPause = 10;

// Taking the status of tens of thousands of files costs more than the
// listing; a file that has not changed for a while is looked at in one look
// of every `sweepLooks` (a recording is rarely changed once finished),
// recent, new and waiting files in every look.
constexpr std::size_t sweepLooks = 8;
constexpr std::int64_t recentSeconds = 15 * 60;

bool recentlyChanged(const std::optional<platform::FileStatus>& status, platform::FileTime now) {
    if (!status) return true;
    const std::int64_t since = now.seconds - recentSeconds;
    return status->modified.seconds >= since || status->changed.seconds >= since;
}

std::optional<platform::FileStatus> statusOf(const std::string& name) {
    auto status = platform::fileStatus(name);
    if (!status) return std::nullopt;
    return *status;
}

const Record* recordOf(const Result<Record>& outcome) { return outcome ? &*outcome : nullptr; }

void noteChange(const Record* before, const Record* after, LookResult& result) {
    if (before == nullptr && after == nullptr) return;
    if (before != nullptr && after != nullptr && *before == *after) return;
    const Record& named = after != nullptr ? *after : *before;
    if ((before != nullptr && before->Filename.empty()) || (after != nullptr && after->Filename.empty())) {
        result.unnamed = true;
        return;
    }
    result.changes.push_back({named.Filename, before != nullptr});
}

}  // namespace

FolderWatch::FolderWatch(FolderDepth depth, std::vector<FileState> files, platform::FileTime listedAt,
                         std::optional<IndexLocation> index, std::vector<IndexEntry> otherEntries)
    : depth_(depth), index_(std::move(index)), otherEntries_(std::move(otherEntries)) {
    for (FileState& file : files)
        known_.insert_or_assign(std::move(file.name), Known{file.status, outcomeOf(file), listedAt});
}

LookResult FolderWatch::look() {
    LookResult result;
    const platform::FileTime listedAt = currentFileTime();
    auto listing = listRecordings(depth_);
    // A folder that cannot be listed for a moment changes nothing.
    if (!listing) return result;

    std::vector<std::string> ready;
    std::vector<std::optional<platform::FileStatus>> readyStatus;
    std::map<std::string, std::optional<platform::FileStatus>, std::less<>> waiting;
    std::vector<std::string> vanished;
    const std::size_t sweep = looks_++ % sweepLooks;
    const std::hash<std::string> hash;
    auto known = known_.begin();
    for (std::string& name : listing->names) {
        for (; known != known_.end() && known->first < name; ++known) vanished.push_back(known->first);
        const bool isKnown = known != known_.end() && known->first == name;
        if (isKnown && !recentlyChanged(known->second.status, listedAt) && !waiting_.contains(name) &&
            hash(name) % sweepLooks != sweep) {
            ++known;
            continue;
        }
        auto status = statusOf(name);
        if (isKnown) {
            const bool same = known->second.status == status;
            ++known;
            if (same) continue;
        }
        // New or changed: read once two looks in a row see the same status.
        const auto seen = waiting_.find(name);
        if (seen != waiting_.end() && seen->second == status) {
            ready.push_back(std::move(name));
            readyStatus.push_back(status);
        } else {
            waiting.emplace(std::move(name), status);
        }
    }
    for (; known != known_.end(); ++known) vanished.push_back(known->first);
    waiting_ = std::move(waiting);  // files gone since are forgotten

    for (const std::string& name : vanished) {
        const auto gone = known_.find(name);
        noteChange(recordOf(gone->second.outcome), nullptr, result);
        known_.erase(gone);
        indexStale_ = true;
    }
    auto extracted = extractFiles(ready);
    for (std::size_t i = 0; i < ready.size(); ++i) {
        Result<Record>& outcome = extracted[i];
        if (!outcome)
            writeLine(Stream::Out, "\u26A0\uFE0F Skipping " + consoleText(ready[i]) + ": " +
                                       consoleText(outcome.error().message));
        Known& entry = known_[ready[i]];
        noteChange(recordOf(entry.outcome), recordOf(outcome), result);
        entry = Known{readyStatus[i], std::move(outcome), listedAt};
        indexStale_ = true;
    }
    if (index_ && indexStale_ && ++looksSinceSave_ >= indexPause) saveIndex(listedAt);
    return result;
}

std::vector<Record> FolderWatch::records() const {
    std::vector<Record> records;
    records.reserve(known_.size());
    for (const auto& [name, file] : known_)
        if (file.outcome) records.push_back(*file.outcome);
    std::stable_sort(records.begin(), records.end(),
                     [](const Record& a, const Record& b) { return a.Timestamp > b.Timestamp; });
    return records;
}

void FolderWatch::saveIndex(platform::FileTime listedAt) {
    std::vector<FileState> files;
    files.reserve(known_.size());
    for (const auto& [name, file] : known_) {
        // A status that might not show a change made right after it was
        // taken is not trusted to the index.
        if (file.status && settledAt(*file.status, file.takenAt)) files.push_back(fileWithOutcome(name, file.status, file.outcome));
    }
    CatalogueIndex index{index_->folder, index_->zone, indexEntries(files, listedAt)};
    index.entries.insert(index.entries.end(), otherEntries_.begin(), otherEntries_.end());
    std::sort(index.entries.begin(), index.entries.end(),
              [](const IndexEntry& a, const IndexEntry& b) { return a.name < b.name; });
    // A failure now is tried again after the next change.
    if (::quellin::saveIndex(*index_, index)) indexStale_ = false;
    looksSinceSave_ = 0;
}

}  // namespace quellin
