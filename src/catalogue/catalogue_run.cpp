#include "catalogue/catalogue_run.hpp"

#include <algorithm>
#include <string>
#include <system_error>
#include <thread>

#include "catalogue/console_text.hpp"
#include "catalogue/index_file.hpp"
#include "catalogue/indexed_extraction.hpp"
#include "catalogue/recording_listing.hpp"
#include "common/console.hpp"
#include "platform/large_pages.hpp"

namespace quellin {
namespace {

void writeSkipLine(const std::string& name, const Error& error) {
    writeLine(Stream::Out, "\u26A0\uFE0F Skipping " + consoleText(name) + ": " + consoleText(error.message));
}

// After a run limited to the top folder, the old index's entries of the
// sub-folders, which this run did not look at, stay as they are.
std::vector<IndexEntry> otherEntries(const std::optional<IndexView>& old, FolderDepth depth) {
    std::vector<IndexEntry> entries;
    if (depth == FolderDepth::TopOnly && old) {
        for (const IndexView::Entry& entry : old->entries())
            if (entry.name.find('/') != std::string_view::npos) entries.push_back(old->wholeEntry(entry));
    }
    return entries;
}

// The records newest first; records of the same moment keep the files'
// order. Copied once, in their final places.
std::vector<Record> recordsNewestFirst(const std::vector<FileState>& files) {
    std::vector<std::size_t> order;
    order.reserve(files.size());
    for (std::size_t i = 0; i < files.size(); ++i)
        if (files[i].outcome) order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&files](std::size_t a, std::size_t b) {
        return files[a].outcome->Timestamp > files[b].outcome->Timestamp;
    });
    std::vector<Record> records;
    platform::reserveLarge(records, order.size());
    for (const std::size_t i : order) records.push_back(*files[i].outcome);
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
    std::optional<IndexView> oldIndex;
    const auto readIndex = [&location, &oldIndex] {
        if (auto found = indexLocation()) {
            location = std::move(*found);
            oldIndex = loadIndex(*location);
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
    const std::vector<std::string>& names = listing->names;
    if (names.empty()) {
        writeLine(Stream::Out, "\u26A0\uFE0F No audio files (.wav, .mp3) found in current directory.");
        if (options.depth == FolderDepth::TopOnly && subFoldersHoldRecordings())
            writeLine(Stream::Out,
                      "\u26A0\uFE0F Sub-folders hold recordings: start with --recursive (-r) to list them too.");
        return std::unexpected(EarlyExit{0});
    }
    writeLine(Stream::Out, "\U0001F4C1 Found " + std::to_string(names.size()) + " audio files");

    if (indexReading.joinable()) indexReading.join();
    // The old entries for the names this run looks up: all of them, or
    // those of the top folder.
    std::size_t entriesLookedAt = 0;
    if (oldIndex) {
        for (const IndexView::Entry& entry : oldIndex->entries())
            if (options.depth == FolderDepth::Recursive || entry.name.find('/') == std::string_view::npos)
                ++entriesLookedAt;
    }
    IndexedExtraction extraction = extractWithIndex(names, oldIndex ? &*oldIndex : nullptr);
    std::vector<FileState>& files = extraction.files;

    Catalogue catalogue;
    catalogue.filesFound = names.size();
    for (const FileState& file : files)
        if (!file.outcome) writeSkipLine(file.name, file.outcome.error());
    if (location) {
        catalogue.otherEntries = otherEntries(oldIndex, options.depth);
        // Written only when it says something new, so an unchanged folder
        // costs no write at all.
        if (!oldIndex || !sameEntries(extraction, entriesLookedAt, listedAt)) {
            CatalogueIndex index = nextIndex(*location, indexEntries(files, listedAt), catalogue.otherEntries);
            if (auto saved = saveIndex(*location, index); !saved)
                writeLine(Stream::Err, "\u26A0\uFE0F Could not save the index: " + saved.error().message);
        }
    }
    catalogue.records = recordsNewestFirst(files);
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
