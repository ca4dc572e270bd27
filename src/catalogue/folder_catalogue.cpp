#include "catalogue/folder_catalogue.hpp"

#include <algorithm>
#include <functional>
#include <system_error>
#include <thread>

#include "catalogue/console_text.hpp"
#include "catalogue/extraction.hpp"
#include "catalogue/file_settling.hpp"
#include "common/all_cores.hpp"
#include "platform/large_pages.hpp"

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

std::optional<platform::FileStatus> statusOf(const Folder& folder, const std::string& name) {
    auto status = folder.status(name);
    if (!status) return std::nullopt;  // read, and the reading says why
    return *status;
}

void addSkipLine(std::string& lines, std::string_view name, std::string_view reason) {
    if (!lines.empty()) lines += '\n';
    lines += "\u26A0\uFE0F Skipping " + consoleText(name) + ": " + consoleText(reason);
}

void noteChange(const Record* before, const Record* after, LookResult& result) {
    if (before == nullptr && after == nullptr) return;
    const Record& named = after != nullptr ? *after : *before;
    if ((before != nullptr && before->Filename.empty()) || (after != nullptr && after->Filename.empty())) {
        result.unnamed = true;
        return;
    }
    result.changes.push_back({named.Filename, before != nullptr});
}

// A status whose file the index may keep: a regular file, taken long enough
// after its last change.
bool trustedStatus(const std::optional<platform::FileStatus>& status, platform::FileTime now) {
    return status && status->type == platform::FileType::Regular && settledAt(*status, now);
}

}  // namespace

// The files one look takes in (in name order), each with the status taken
// before it was read, and the known files that left.
struct FolderCatalogue::Taken {
    struct File {
        std::string name;
        std::optional<platform::FileStatus> status;
        const IndexView::Entry* kept = nullptr;  // the index answers for it
    };
    std::vector<File> files;
    std::vector<Files::iterator> vanished;
    std::shared_ptr<const IndexView> index;
};

FolderCatalogue::FolderCatalogue(Folder& folder, CatalogueSettings settings)
    : folder_(folder), settings_(std::move(settings)), records_(std::make_shared<const std::vector<Record>>()) {}

Result<FirstLook> FolderCatalogue::firstLook() {
    const platform::FileTime now = folder_.now();
    auto listing = folder_.list(settings_.depth);
    if (!listing) return std::unexpected(listing.error());
    FirstLook first;
    first.filesFound = listing->names.size();
    first.unlistedFolders = std::move(listing->unlistedFolders);
    if (listing->names.empty()) return first;

    // The index is read while the files' status is taken, once the listing
    // tells how large it may be.
    std::shared_ptr<const IndexView> index;
    std::jthread indexReading;
    if (settings_.index) {
        std::uint64_t nameBytes = 0;
        for (const std::string& name : listing->names) nameBytes += name.size();
        const std::uint64_t maxBytes = indexBytesBound(settings_.index->folder, listing->names.size(), nameBytes);
        const auto readIndex = [this, &index, maxBytes] {
            if (auto loaded = loadIndex(*settings_.index, maxBytes))
                index = std::make_shared<const IndexView>(std::move(*loaded));
        };
        try {
            indexReading = std::jthread(readIndex);
        } catch (const std::system_error&) {
            readIndex();  // no thread to spare: read it first
        }
    }

    // Taking the status of tens of thousands of files is most of what a start
    // on an unchanged folder costs: the file system's name look-ups run side
    // by side.
    Taken taken;
    platform::reserveLarge(taken.files, listing->names.size());
    taken.files.resize(listing->names.size());
    for (std::size_t i = 0; i < taken.files.size(); ++i) taken.files[i].name = std::move(listing->names[i]);
    listing->names = std::vector<std::string>();
    forEachOnAllCores(taken.files.size(), [this, &taken](std::size_t i) {
        taken.files[i].status = statusOf(folder_, taken.files[i].name);
    });
    if (indexReading.joinable()) indexReading.join();

    // Both lists are in ascending byte order: one walk through the index's
    // entries finds every name's. Its entries for the sub-folders, which a
    // top-only run does not look at, stay as they are.
    std::size_t entriesLookedAt = 0;
    std::size_t entriesUsed = 0;
    if (index) {
        for (const IndexView::Entry& entry : index->entries()) {
            if (settings_.depth == FolderDepth::Recursive || entry.name.find('/') == std::string_view::npos)
                ++entriesLookedAt;
            else
                otherEntries_.push_back(index->wholeEntry(entry));
        }
        const std::span<const IndexView::Entry> entries = index->entries();
        auto entry = entries.begin();
        for (Taken::File& file : taken.files) {
            while (entry != entries.end() && entry->name < file.name) ++entry;
            if (entry != entries.end() && entry->name == file.name && file.status &&
                unchangedFile(index->status(*entry), *file.status)) {
                file.kept = &*entry;
                ++entriesUsed;
            }
        }
    }
    taken.index = index;

    LookResult look = takeIn(taken, now);
    first.skipLines = std::move(look.skipLines);
    // Written only when it says something new, so an unchanged folder costs
    // no write at all.
    if (!index || entriesUsed != entriesLookedAt) indexStale_ = true;
    if (settings_.index && indexStale_) {
        if (auto saved = saveIndex(); !saved) first.indexNotSaved = saved.error();
    }
    return first;
}

LookResult FolderCatalogue::look() {
    const platform::FileTime now = folder_.now();
    auto listing = folder_.list(settings_.depth);
    // A folder that cannot be listed for a moment changes nothing.
    if (!listing) return {};

    Taken taken;
    std::map<std::string, Waiting, std::less<>> waiting;
    const std::size_t sweep = looks_++ % sweepLooks;
    const std::hash<std::string> hash;
    auto known = files_.begin();
    for (std::string& name : listing->names) {
        for (; known != files_.end() && known->first < name; ++known) taken.vanished.push_back(known);
        const bool isKnown = known != files_.end() && known->first == name;
        if (isKnown && !recentlyChanged(known->second.status.status(), now) && !waiting_.contains(name) &&
            hash(name) % sweepLooks != sweep) {
            ++known;
            continue;
        }
        auto status = statusOf(folder_, name);
        if (isKnown) {
            const bool same = known->second.status.status() == status;
            ++known;
            if (same) continue;
        }
        // New or changed: taken in once its status has stayed the same for
        // the settle time.
        const auto seen = waiting_.find(name);
        const platform::FileTime since = seen != waiting_.end() && seen->second.status == status ? seen->second.since : now;
        if (settledFor(since, now, settings_.settleNanoseconds) && !folder_.beingWritten(name))
            taken.files.push_back({std::move(name), status, nullptr});
        else
            waiting.emplace(std::move(name), Waiting{status, since});
    }
    for (; known != files_.end(); ++known) taken.vanished.push_back(known);
    waiting_ = std::move(waiting);  // files gone since are forgotten

    LookResult result = takeIn(taken, now);
    if (settings_.index && indexStale_ && ++looksSinceSave_ >= indexPause) {
        // A failure now is tried again after the next change.
        if (saveIndex()) indexStale_ = false;
        looksSinceSave_ = 0;
    }
    return result;
}

LookResult FolderCatalogue::takeIn(Taken& taken, platform::FileTime now) {
    LookResult result;
    std::vector<std::string> toRead;
    for (const Taken::File& file : taken.files)
        if (!file.kept) toRead.push_back(file.name);
    std::vector<Result<Record>> outcomes = folder_.read(toRead);
    toRead = std::vector<std::string>();

    // What leaves the ordered records (by position) and what joins them.
    struct Joining {
        std::int64_t timestamp;
        const std::string* file;
        const IndexView::Entry* kept;
        std::size_t read;
    };
    std::vector<std::size_t> leaving;
    std::vector<Joining> joining;
    joining.reserve(taken.files.size());
    const auto recordAt = [this](const KnownFile& known, const std::string& name) -> std::optional<std::size_t> {
        if (!known.hasRecord) return std::nullopt;
        return positionOf(known.timestamp, &name);
    };
    const auto keepReason = [](KnownFile& known, std::string_view reason) {
        if (!reason.empty()) known.keptReason = std::make_unique<const std::string>(reason);
    };
    const auto takeRecord = [](KnownFile& known, std::int64_t timestamp) {
        known.timestamp = timestamp;
        known.hasRecord = true;
    };

    std::size_t read = 0;
    for (Taken::File& file : taken.files) {
        KnownFile next;
        next.status = PackedFileStatus(file.status);
        next.trusted = trustedStatus(file.status, now);
        const Record* after = nullptr;
        std::size_t readAt = 0;
        if (file.kept) {
            const IndexView::Glance glance = taken.index->glance(*file.kept);
            if (glance.timestamp) {
                takeRecord(next, *glance.timestamp);
            } else {
                keepReason(next, glance.skipReason);
                addSkipLine(result.skipLines, file.name, glance.skipReason);
            }
        } else {
            readAt = read++;
            Result<Record>& outcome = outcomes[readAt];
            if (outcome) {
                if (file.status) outcome->audio.modifiedSeconds = file.status->modified.seconds;
                takeRecord(next, outcome->Timestamp);
                after = &*outcome;
            } else {
                if (isNoMetadata(outcome.error())) keepReason(next, outcome.error().message);
                addSkipLine(result.skipLines, file.name, outcome.error().message);
            }
            if (next.trusted && next.worthKeeping()) indexStale_ = true;
        }

        auto known = files_.lower_bound(file.name);
        if (known == files_.end() || known->first != file.name) {
            known = files_.emplace_hint(known, std::move(file.name), std::move(next));
        } else {
            if (known->second.trusted && known->second.worthKeeping()) indexStale_ = true;
            const std::optional<std::size_t> before = recordAt(known->second, known->first);
            const Record* was = before ? &(*records_)[*before] : nullptr;
            if (was != nullptr && after != nullptr && *was == *after) {
                known->second = std::move(next);  // the same record: it keeps its place
                continue;
            }
            if (before) leaving.push_back(*before);
            // Only the kept audio differs (a file touched): the record is
            // replaced, in the same place, and the page is told nothing.
            if (was == nullptr || after == nullptr || !sameRecordMembers(*was, *after)) noteChange(was, after, result);
            known->second = std::move(next);
            if (known->second.hasRecord) joining.push_back({known->second.timestamp, &known->first, file.kept, readAt});
            continue;
        }
        noteChange(nullptr, after, result);
        if (known->second.hasRecord) joining.push_back({known->second.timestamp, &known->first, file.kept, readAt});
    }
    // Their names are keys of files_ now: the list goes before the records
    // are made, when a start holds the most.
    taken.files = std::vector<Taken::File>();  // "= {}" would keep the memory
    for (const Files::iterator& gone : taken.vanished) {
        if (gone->second.trusted && gone->second.worthKeeping()) indexStale_ = true;
        if (const auto before = recordAt(gone->second, gone->first)) {
            leaving.push_back(*before);
            noteChange(&(*records_)[*before], nullptr, result);
        }
    }

    if (!leaving.empty() || !joining.empty()) {
        // One merge of the old order, less what leaves, with what joins:
        // newest first, then byte order of the file names.
        std::sort(leaving.begin(), leaving.end());
        std::sort(joining.begin(), joining.end(), [](const Joining& a, const Joining& b) {
            return a.timestamp != b.timestamp ? a.timestamp > b.timestamp : *a.file < *b.file;
        });
        const std::vector<Record>& old = *records_;
        const std::size_t size = old.size() - leaving.size() + joining.size();
        // Where each record comes from: below old.size() an old position,
        // above it a joining one.
        std::vector<std::size_t> from;
        platform::reserveLarge(from, size);
        std::vector<const std::string*> files;
        platform::reserveLarge(files, size);
        auto leaves = leaving.begin();
        auto joins = joining.begin();
        for (std::size_t i = 0; i <= old.size(); ++i) {
            const bool end = i == old.size();
            if (!end && leaves != leaving.end() && *leaves == i) {
                ++leaves;
                continue;
            }
            for (; joins != joining.end(); ++joins) {
                if (!end && (joins->timestamp < old[i].Timestamp ||
                             (joins->timestamp == old[i].Timestamp && !(*joins->file < *recordFiles_[i]))))
                    break;
                from.push_back(old.size() + static_cast<std::size_t>(joins - joining.begin()));
                files.push_back(joins->file);
            }
            if (end) break;
            from.push_back(i);
            files.push_back(recordFiles_[i]);
        }

        // Each record made once, in its final place: a kept one straight from
        // the index's bytes. Most of the time goes to the memory of the
        // records' texts, which the cores take side by side, each a run of
        // neighbouring records.
        auto next = std::make_shared<std::vector<Record>>();
        platform::reserveLarge(*next, size);
        next->resize(size);
        constexpr std::size_t run = 512;
        forEachOnAllCores((size + run - 1) / run, [&](std::size_t part) {
            const std::size_t end = std::min(size, (part + 1) * run);
            for (std::size_t i = part * run; i < end; ++i) {
                if (from[i] < old.size()) {
                    (*next)[i] = old[from[i]];
                    continue;
                }
                const Joining& join = joining[from[i] - old.size()];
                (*next)[i] = join.kept ? *taken.index->outcome(*join.kept) : std::move(*outcomes[join.read]);
            }
        });
        records_ = std::move(next);
        recordFiles_ = std::move(files);
    }
    for (const Files::iterator& gone : taken.vanished) files_.erase(gone);
    return result;
}

std::size_t FolderCatalogue::positionOf(std::int64_t timestamp, const std::string* name) const {
    const std::vector<Record>& records = *records_;
    std::size_t low = 0;
    std::size_t high = records.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        const std::int64_t at = records[middle].Timestamp;
        if (at > timestamp || (at == timestamp && *recordFiles_[middle] < *name)) low = middle + 1;
        else high = middle;
    }
    return low;
}

std::vector<IndexEntryRef> FolderCatalogue::indexEntries() const {
    std::vector<IndexEntryRef> entries;
    platform::reserveLarge(entries, files_.size() + otherEntries_.size());
    for (const auto& [name, known] : files_) {
        if (!known.trusted || !known.worthKeeping()) continue;
        IndexEntryRef entry{name, *known.status.status(), nullptr, known.keptReason ? *known.keptReason : std::string_view()};
        if (known.hasRecord) entry.record = &(*records_)[positionOf(known.timestamp, &name)];
        entries.push_back(entry);
    }
    if (!otherEntries_.empty()) {
        for (const IndexEntry& other : otherEntries_)
            entries.push_back({other.name, other.status, other.record ? &*other.record : nullptr, other.skipReason});
        std::sort(entries.begin(), entries.end(),
                  [](const IndexEntryRef& a, const IndexEntryRef& b) { return a.name < b.name; });
    }
    return entries;
}

Result<void> FolderCatalogue::saveIndex() {
    auto saved = ::quellin::saveIndex(*settings_.index, indexEntries());
    if (saved) indexStale_ = false;
    return saved;
}

}  // namespace quellin
