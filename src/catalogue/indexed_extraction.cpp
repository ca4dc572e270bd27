#include "catalogue/indexed_extraction.hpp"

#include <chrono>

#include "catalogue/batch_extraction.hpp"
#include "common/all_cores.hpp"
#include "platform/large_pages.hpp"

namespace quellin {
namespace {

// The one outcome that says something about the file's content; a failure
// to read may pass.
constexpr std::string_view noMetadata = "no valid metadata found";

// Whether a file's outcome tells something about its content.
bool worthKeeping(const Result<Record>& outcome) { return outcome || outcome.error().message == noMetadata; }

}  // namespace

FileState fileWithOutcome(std::string name, std::optional<platform::FileStatus> status, Result<Record> outcome) {
    return {std::move(name), status, std::make_shared<const Result<Record>>(std::move(outcome)), std::nullopt};
}

Result<Record> outcomeOf(const FileState& file) {
    if (file.kept) return file.kept->index->outcome(*file.kept->entry);
    if (file.read) return *file.read;
    return fail("not read");
}

std::vector<FileState> filesWithStatus(std::vector<std::string> names) {
    std::vector<FileState> files;
    platform::reserveLarge(files, names.size());
    files.resize(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) files[i].name = std::move(names[i]);
    // Taking the status of tens of thousands of files is most of what a start
    // on an unchanged folder costs: the file system's name look-ups run side
    // by side.
    forEachOnAllCores(files.size(), [&files](std::size_t i) {
        if (auto status = platform::fileStatus(files[i].name)) files[i].status = *status;
    });
    return files;
}

IndexedExtraction extractWithIndex(std::vector<FileState> listed, const std::shared_ptr<const IndexView>& index) {
    IndexedExtraction result;
    result.files = std::move(listed);
    std::vector<FileState>& files = result.files;
    std::vector<std::string> toRead;
    std::vector<std::size_t> readAt;
    // Both lists are in ascending byte order: one walk through the entries
    // finds every name's.
    std::span<const IndexView::Entry> entries;
    if (index) entries = index->entries();
    auto entry = entries.begin();
    for (std::size_t i = 0; i < files.size(); ++i) {
        FileState& file = files[i];
        while (entry != entries.end() && entry->name < file.name) ++entry;
        const bool found = entry != entries.end() && entry->name == file.name;
        if (found && file.status && unchangedFile(entry->status, *file.status)) {
            file.kept = KeptOutcome{index, &*entry};
            ++result.entriesUsed;
        } else {
            toRead.push_back(file.name);
            readAt.push_back(i);
        }
    }
    // The outcomes stay together; each file points at its own.
    const auto extracted = std::make_shared<const std::vector<Result<Record>>>(extractFiles(toRead));
    for (std::size_t i = 0; i < readAt.size(); ++i)
        files[readAt[i]].read = std::shared_ptr<const Result<Record>>(extracted, &(*extracted)[i]);
    result.readAt = std::move(readAt);
    return result;
}

bool sameEntries(const IndexedExtraction& extraction, std::size_t entriesForTheseNames, platform::FileTime listedAt) {
    if (extraction.entriesUsed != entriesForTheseNames) return false;
    for (const std::size_t i : extraction.readAt) {
        const FileState& file = extraction.files[i];
        if (file.status && file.status->type == platform::FileType::Regular && settledAt(*file.status, listedAt) &&
            worthKeeping(*file.read))
            return false;
    }
    return true;
}

bool settledAt(const platform::FileStatus& status, platform::FileTime now) {
    // Times kept in whole seconds suggest a file system that keeps no finer
    // ones (FAT keeps two seconds); others are taken from a clock that ticks
    // every few milliseconds.
    const bool coarse = status.modified.nanoseconds == 0 && status.changed.nanoseconds == 0;
    const std::int64_t margin = coarse ? 3'000'000'000 : 100'000'000;
    const auto nanoseconds = [](platform::FileTime time) {
        return time.seconds * 1'000'000'000 + static_cast<std::int64_t>(time.nanoseconds);
    };
    const std::int64_t limit = nanoseconds(now) - margin;
    return nanoseconds(status.modified) < limit && nanoseconds(status.changed) < limit;
}

platform::FileTime currentFileTime() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
    return {nanoseconds / 1'000'000'000, static_cast<std::uint32_t>(nanoseconds % 1'000'000'000)};
}

std::vector<IndexEntry> indexEntries(std::span<const FileState> files, platform::FileTime listedAt) {
    std::vector<IndexEntry> entries;
    entries.reserve(files.size());
    for (const FileState& file : files) {
        if (!file.status || file.status->type != platform::FileType::Regular || !settledAt(*file.status, listedAt))
            continue;
        if (!file.kept && !(file.read && worthKeeping(*file.read))) continue;
        IndexEntry entry{file.name, *file.status, std::nullopt, {}};
        if (auto outcome = outcomeOf(file)) entry.record = std::move(*outcome);
        else entry.skipReason = std::move(outcome.error().message);
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace quellin
