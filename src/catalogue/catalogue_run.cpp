#include "catalogue/catalogue_run.hpp"

#include <algorithm>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

#include "catalogue/console_text.hpp"
#include "catalogue/index_file.hpp"
#include "catalogue/indexed_extraction.hpp"
#include "catalogue/recording_listing.hpp"
#include "common/all_cores.hpp"
#include "common/console.hpp"
#include "platform/large_pages.hpp"

namespace quellin {
namespace {

void addSkipLine(std::string& lines, const std::string& name, std::string_view reason) {
    if (!lines.empty()) lines += '\n';
    lines += "\u26A0\uFE0F Skipping " + consoleText(name) + ": " + consoleText(reason);
}

// After a run limited to the top folder, the old index's entries of the
// sub-folders, which this run did not look at, stay as they are.
std::vector<IndexEntry> otherEntries(const IndexView* old, FolderDepth depth) {
    std::vector<IndexEntry> entries;
    if (depth == FolderDepth::TopOnly && old) {
        for (const IndexView::Entry& entry : old->entries())
            if (entry.name.find('/') != std::string_view::npos) entries.push_back(old->wholeEntry(entry));
    }
    return entries;
}

// Where each record goes: newest first; records of the same moment keep the
// files' order.
struct RecordPlace {
    std::int64_t timestamp = 0;
    std::size_t file = 0;
};

// Writes the skip lines, in the files' order, and tells where each record
// goes; the records themselves are not made yet.
std::vector<RecordPlace> recordPlaces(const std::vector<FileState>& files) {
    std::vector<RecordPlace> places;
    places.reserve(files.size());
    // Written at once: a write, and a wake-up of whatever reads the console,
    // for each of thousands of lines would cost more than the rest here.
    std::string skipLines;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const FileState& file = files[i];
        if (file.kept) {
            const IndexView::Glance glance = file.kept->index->glance(*file.kept->entry);
            if (glance.timestamp) places.push_back({*glance.timestamp, i});
            else addSkipLine(skipLines, file.name, glance.skipReason);
        } else if (*file.read) {
            places.push_back({(*file.read)->Timestamp, i});
        } else {
            addSkipLine(skipLines, file.name, file.read->error().message);
        }
    }
    if (!skipLines.empty()) writeLine(Stream::Out, skipLines);
    std::sort(places.begin(), places.end(), [](const RecordPlace& a, const RecordPlace& b) {
        return a.timestamp != b.timestamp ? a.timestamp > b.timestamp : a.file < b.file;
    });
    return places;
}

// Each record made once, in its final place: a kept one straight from the
// index's bytes (the files keep theirs there until following needs them).
// Most of the time goes to the memory of the records' texts, which the cores
// take side by side, each a run of neighbouring records.
std::vector<Record> recordsInPlace(const std::vector<FileState>& files, const std::vector<RecordPlace>& places) {
    std::vector<Record> records;
    platform::reserveLarge(records, places.size());
    records.resize(places.size());
    constexpr std::size_t run = 512;
    forEachOnAllCores((places.size() + run - 1) / run, [&files, &places, &records](std::size_t part) {
        const std::size_t end = std::min(places.size(), (part + 1) * run);
        for (std::size_t i = part * run; i < end; ++i) {
            const FileState& file = files[places[i].file];
            records[i] = file.kept ? *file.kept->index->outcome(*file.kept->entry) : **file.read;
        }
    });
    return records;
}

CatalogueIndex nextIndex(const IndexLocation& location, std::vector<IndexEntry> entries,
                         const std::vector<IndexEntry>& others) {
    CatalogueIndex index{location.folder, location.zone, std::move(entries)};
    if (!others.empty()) {
        index.entries.insert(index.entries.end(), others.begin(), others.end());
        std::sort(index.entries.begin(), index.entries.end(),
                  [](const IndexEntry& a, const IndexEntry& b) { return a.name < b.name; });
    }
    return index;
}

}  // namespace

std::expected<Catalogue, EarlyExit> runCatalogue(const CommandLine& options) {
    writeLine(Stream::Out, "\U0001F3B5 QuellinOfflinePlayer - Vantro Edition");
    writeLine(Stream::Out, "================================");

    // The index is read while the folder is listed.
    std::optional<IndexLocation> location;
    std::shared_ptr<const IndexView> oldIndex;
    const auto readIndex = [&location, &oldIndex] {
        if (auto found = indexLocation()) {
            location = std::move(*found);
            if (auto loaded = loadIndex(*location)) oldIndex = std::make_shared<const IndexView>(std::move(*loaded));
        }
    };
    std::jthread indexReading;
    if (options.index == IndexUse::ReadAndWrite) {
        try {
            indexReading = std::jthread(readIndex);
        } catch (const std::system_error&) {
            readIndex();  // no thread to spare: read it first
        }
    }

    const platform::FileTime listedAt = currentFileTime();
    auto listing = listRecordings(options.depth);
    if (!listing) {
        writeLine(Stream::Err, "\u274C Error scanning files: " + listing.error().message);
        return std::unexpected(EarlyExit{1});
    }
    for (const Error& folder : listing->unlistedFolders)
        writeLine(Stream::Out, "\u26A0\uFE0F Skipping folder: " + consoleText(folder.message));
    std::vector<std::string>& names = listing->names;
    const std::size_t filesFound = names.size();
    if (names.empty()) {
        writeLine(Stream::Out, "\u26A0\uFE0F No audio files (.wav, .mp3) found in current directory.");
        if (options.depth == FolderDepth::TopOnly && subFoldersHoldRecordings())
            writeLine(Stream::Out,
                      "\u26A0\uFE0F Sub-folders hold recordings: start with --recursive (-r) to list them too.");
        return std::unexpected(EarlyExit{0});
    }
    writeLine(Stream::Out, "\U0001F4C1 Found " + std::to_string(filesFound) + " audio files");

    // Their status is taken while the index may still be read.
    std::vector<FileState> listed = filesWithStatus(std::move(names));
    if (indexReading.joinable()) indexReading.join();
    // The old entries for the names this run looks up: all of them, or
    // those of the top folder.
    std::size_t entriesLookedAt = 0;
    if (oldIndex) {
        for (const IndexView::Entry& entry : oldIndex->entries())
            if (options.depth == FolderDepth::Recursive || entry.name.find('/') == std::string_view::npos)
                ++entriesLookedAt;
    }
    IndexedExtraction extraction = extractWithIndex(std::move(listed), oldIndex);
    std::vector<FileState>& files = extraction.files;

    Catalogue catalogue;
    catalogue.filesFound = filesFound;
    const std::vector<RecordPlace> places = recordPlaces(files);
    if (location) {
        catalogue.otherEntries = otherEntries(oldIndex.get(), options.depth);
        // Written only when it says something new, so an unchanged folder
        // costs no write at all.
        if (!oldIndex || !sameEntries(extraction, entriesLookedAt, listedAt)) {
            CatalogueIndex index = nextIndex(*location, indexEntries(files, listedAt), catalogue.otherEntries);
            if (auto saved = saveIndex(*location, index); !saved)
                writeLine(Stream::Err, "\u26A0\uFE0F Could not save the index: " + saved.error().message);
        }
    }
    catalogue.records = recordsInPlace(files, places);
    catalogue.files = std::move(files);
    catalogue.listedAt = listedAt;
    catalogue.index = std::move(location);
    if (catalogue.records.empty()) {
        writeLine(Stream::Out, "\u26A0\uFE0F No valid records found.");
        return std::unexpected(EarlyExit{0});
    }
    return catalogue;
}

}  // namespace quellin
