#include "catalogue/catalogue_run.hpp"

#include <algorithm>
#include <string>

#include "catalogue/console_text.hpp"
#include "catalogue/index_file.hpp"
#include "catalogue/indexed_extraction.hpp"
#include "catalogue/recording_listing.hpp"
#include "common/console.hpp"

namespace quellin {
namespace {

void writeSkipLine(const std::string& name, const Error& error) {
    writeLine(Stream::Out, "\u26A0\uFE0F Skipping " + consoleText(name) + ": " + consoleText(error.message));
}

// After a run limited to the top folder, the old index's entries of the
// sub-folders, which this run did not look at, stay as they are.
std::vector<IndexEntry> otherEntries(const std::optional<CatalogueIndex>& old, FolderDepth depth) {
    std::vector<IndexEntry> entries;
    if (depth == FolderDepth::TopOnly && old) {
        for (const IndexEntry& entry : old->entries)
            if (entry.name.find('/') != std::string::npos) entries.push_back(entry);
    }
    return entries;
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

    std::optional<IndexLocation> location;
    std::optional<CatalogueIndex> oldIndex;
    if (options.index == IndexUse::ReadAndWrite) {
        if (auto found = indexLocation()) {
            location = std::move(*found);
            oldIndex = loadIndex(*location);
        }
    }
    // The old entries for the names this run looks up: all of them, or
    // those of the top folder.
    std::size_t entriesLookedAt = 0;
    if (oldIndex) {
        for (const IndexEntry& entry : oldIndex->entries)
            if (options.depth == FolderDepth::Recursive || entry.name.find('/') == std::string::npos) ++entriesLookedAt;
    }
    IndexedExtraction extraction = extractWithIndex(names, oldIndex ? &*oldIndex : nullptr);
    std::vector<FileState>& files = extraction.files;

    Catalogue catalogue;
    catalogue.filesFound = names.size();
    for (FileState& file : files) {
        if (!file.outcome) {
            writeSkipLine(file.name, file.outcome.error());
            continue;
        }
        catalogue.records.push_back(*file.outcome);
    }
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
    catalogue.files = std::move(files);
    catalogue.listedAt = listedAt;
    catalogue.index = std::move(location);
    if (catalogue.records.empty()) {
        writeLine(Stream::Out, "\u26A0\uFE0F No valid records found.");
        return std::unexpected(EarlyExit{0});
    }
    std::stable_sort(catalogue.records.begin(), catalogue.records.end(),
                     [](const Record& a, const Record& b) { return a.Timestamp > b.Timestamp; });
    return catalogue;
}

}  // namespace quellin
