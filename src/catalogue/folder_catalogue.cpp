#include "catalogue/folder_catalogue.hpp"

#include <algorithm>
#include <functional>
#include <system_error>
#include <thread>

#include "catalogue/console_text.hpp"
#include "catalogue/extraction.hpp"
#include "catalogue/file_settling.hpp"
#include "common/all_cores.hpp"
#include "platform/free_memory.hpp"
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

void noteChange(const std::optional<RecordView>& before, const std::optional<RecordView>& after,
                LookResult& result) {
    if (!before && !after) return;
    const RecordView& named = after ? *after : *before;
    if ((before && before->Filename.empty()) || (after && after->Filename.empty())) {
        result.unnamed = true;
        return;
    }
    result.changes.push_back({std::string(named.Filename), before.has_value()});
}

// Files read at once: enough to keep every core busy, few enough that their
// records, whole strings each until they join the list, stay a small part
// of what a start holds.
constexpr std::size_t readingBatch = 4096;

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
    std::vector<std::size_t> vanished;  // positions in files_, ascending
    std::shared_ptr<const IndexView> index;
};

FolderCatalogue::FolderCatalogue(Folder& folder, CatalogueSettings settings)
    : folder_(folder), settings_(std::move(settings)), records_(std::make_shared<const RecordList>()) {}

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

    LookResult look = takeIn(taken, now, Changes::LeftOut);
    first.skipLines = std::move(look.skipLines);
    // Written only when it says something new, so an unchanged folder costs
    // no write at all.
    if (!index || entriesUsed != entriesLookedAt) indexStale_ = true;
    if (settings_.index && indexStale_) {
        if (auto saved = saveIndex(); !saved) first.indexNotSaved = saved.error();
    }
    // The listing, the index and the texts read are gone now.
    platform::returnFreeMemory();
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
    std::size_t known = 0;  // position in files_
    for (std::string& name : listing->names) {
        for (; known < files_.size() && nameOf(files_[known]) < name; ++known) taken.vanished.push_back(known);
        const bool isKnown = known < files_.size() && nameOf(files_[known]) == name;
        if (isKnown && !recentlyChanged(files_[known].status.status(), now) && !waiting_.contains(name) &&
            hash(name) % sweepLooks != sweep) {
            ++known;
            continue;
        }
        auto status = statusOf(folder_, name);
        if (isKnown) {
            const bool same = files_[known].status.status() == status;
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
    for (; known < files_.size(); ++known) taken.vanished.push_back(known);
    waiting_ = std::move(waiting);  // files gone since are forgotten

    LookResult result = takeIn(taken, now, Changes::Noted);
    if (settings_.index && indexStale_ && ++looksSinceSave_ >= indexPause) {
        // A failure now is tried again after the next change.
        if (saveIndex()) indexStale_ = false;
        looksSinceSave_ = 0;
    }
    return result;
}

LookResult FolderCatalogue::takeIn(Taken& taken, platform::FileTime now, Changes changes) {
    LookResult result;
    const auto noteChange = [&](const std::optional<RecordView>& before, const std::optional<RecordView>& after) {
        if (changes == Changes::Noted) ::quellin::noteChange(before, after, result);
    };
    if (taken.files.empty() && taken.vanished.empty()) return result;
    const RecordList& old = *records_;
    // Made on the first change: a look that changes no record copies none.
    std::optional<RecordList::Builder> builder;
    const auto changing = [&]() -> RecordList::Builder& {
        if (!builder) builder.emplace(old);
        return *builder;
    };
    std::vector<bool> leftOld(old.slots());
    const auto leave = [&](RecordList::Slot slot) {
        leftOld[slot] = true;
        changing().remove(slot);
    };
    struct Joining {
        std::int64_t timestamp;
        RecordList::Slot slot;
    };
    std::vector<Joining> joining;

    // The files to read, read a batch at a time as the walk below reaches them.
    std::vector<Result<Record>> outcomes;
    std::size_t nextOutcome = 0;
    std::size_t toReadFrom = 0;  // the first file in taken.files not asked for yet
    const auto readNext = [&]() -> Result<Record>& {
        if (nextOutcome == outcomes.size()) {
            std::vector<std::string> names;
            for (; toReadFrom < taken.files.size() && names.size() < readingBatch; ++toReadFrom)
                if (!taken.files[toReadFrom].kept) names.push_back(taken.files[toReadFrom].name);
            outcomes = folder_.read(names);
            nextOutcome = 0;
        }
        return outcomes[nextOutcome++];
    };

    if (!taken.files.empty()) {
        // A record's texts of its own are mostly its file's name and two
        // numbers of a few dozen bytes.
        std::size_t textBytes = 0;
        for (const Taken::File& file : taken.files) textBytes += file.name.size() + 48;
        changing().reserve(taken.files.size(), textBytes);
    }

    Files files;
    platform::reserveLarge(files, files_.size() + taken.files.size());
    std::size_t known = 0;  // position in files_
    auto vanished = taken.vanished.begin();
    // Passes the known files up to `name` (all with none): those that left
    // are dropped, the others kept as they are.
    const auto passKnownBefore = [&](const std::string* name) {
        for (; known < files_.size() && (name == nullptr || nameOf(files_[known]) < *name); ++known) {
            KnownFile& file = files_[known];
            if (vanished == taken.vanished.end() || *vanished != known) {
                files.push_back(std::move(file));
                continue;
            }
            ++vanished;
            if (file.trusted && file.worthKeeping()) indexStale_ = true;
            if (file.hasRecord()) {
                noteChange(old.view(file.slot), std::nullopt);
                leave(file.slot);
            }
        }
    };

    for (Taken::File& file : taken.files) {
        passKnownBefore(&file.name);
        KnownFile* was = known < files_.size() && nameOf(files_[known]) == file.name ? &files_[known++] : nullptr;

        KnownFile next;
        next.status = PackedFileStatus(file.status);
        next.trusted = trustedStatus(file.status, now);
        std::optional<RecordView> after;
        std::string reason;  // kept when the file's content gives no record
        Result<Record>* outcome = nullptr;
        if (file.kept) {
            after = taken.index->recordOf(*file.kept);
            if (!after) {
                reason = taken.index->skipReason(*file.kept);
                addSkipLine(result.skipLines, file.name, reason);
            }
        } else {
            outcome = &readNext();
            if (*outcome) {
                if (file.status) (*outcome)->audio.modifiedSeconds = file.status->modified.seconds;
                after = (*outcome)->view();
            } else {
                if (isNoMetadata(outcome->error())) reason = outcome->error().message;
                addSkipLine(result.skipLines, file.name, outcome->error().message);
            }
            if (next.trusted && (after || !reason.empty())) indexStale_ = true;
        }

        std::optional<RecordView> before;
        if (was != nullptr) {
            if (was->trusted && was->worthKeeping()) indexStale_ = true;
            if (was->hasRecord()) before = old.view(was->slot);
        }
        if (before && after && *before == *after) {
            next.slot = was->slot;  // the same record: it keeps its slot and its place
            files.push_back(std::move(next));
            continue;
        }
        if (before) leave(was->slot);
        // Only the kept audio differs (a file touched): the record is
        // replaced, and the page is told nothing.
        if (!before || !after || !sameRecordMembers(*before, *after)) noteChange(before, after);
        if (after) {
            next.slot = changing().add(*after, file.name);
            joining.push_back({after->Timestamp, next.slot});
        } else {
            next.unrecorded = std::make_unique<Unrecorded>(Unrecorded{std::move(file.name), std::move(reason)});
        }
        files.push_back(std::move(next));
    }
    passKnownBefore(nullptr);
    taken.files = std::vector<Taken::File>();  // "= {}" would keep the memory

    if (builder) {
        // One merge of the old order, less what left, with what joins:
        // newest first, then byte order of the file names.
        std::sort(joining.begin(), joining.end(), [&](const Joining& a, const Joining& b) {
            return a.timestamp != b.timestamp ? a.timestamp > b.timestamp : builder->file(a.slot) < builder->file(b.slot);
        });
        std::vector<RecordList::Slot> order;
        platform::reserveLarge(order, old.size() + joining.size());
        auto joins = joining.begin();
        for (std::size_t i = 0; i < old.size(); ++i) {
            const RecordList::Slot slot = old.slotAt(i);
            if (leftOld[slot]) continue;
            const std::int64_t timestamp = old.timestamp(slot);
            for (; joins != joining.end() &&
                   (joins->timestamp > timestamp ||
                    (joins->timestamp == timestamp && builder->file(joins->slot) < old.file(slot)));
                 ++joins)
                order.push_back(joins->slot);
            order.push_back(slot);
        }
        for (; joins != joining.end(); ++joins) order.push_back(joins->slot);
        RecordList::Builder::Made made = builder->finish(std::move(order));
        if (!made.renumbered.empty()) {
            for (KnownFile& file : files)
                if (file.hasRecord()) file.slot = made.renumbered[file.slot];
        }
        records_ = std::make_shared<const RecordList>(std::move(made.list));
    }
    files_ = std::move(files);
    return result;
}

std::vector<IndexEntryRef> FolderCatalogue::indexEntries() const {
    std::vector<IndexEntryRef> entries;
    platform::reserveLarge(entries, files_.size() + otherEntries_.size());
    for (const KnownFile& known : files_) {
        if (!known.trusted || !known.worthKeeping()) continue;
        IndexEntryRef entry{nameOf(known), *known.status.status(), std::nullopt, {}};
        if (known.hasRecord()) entry.record = records_->view(known.slot);
        else entry.skipReason = known.unrecorded->reason;
        entries.push_back(entry);
    }
    if (!otherEntries_.empty()) {
        for (const IndexEntry& other : otherEntries_)
            entries.push_back({other.name, other.status,
                               other.record ? std::optional(other.record->view()) : std::nullopt, other.skipReason});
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
