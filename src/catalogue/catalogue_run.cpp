#include "catalogue/catalogue_run.hpp"

#include <string>

#include "catalogue/console_text.hpp"
#include "common/console.hpp"

namespace quellin {

std::expected<Catalogue, EarlyExit> runCatalogue(const CommandLine& options, Folder& folder,
                                                 std::optional<std::string> absolutePath) {
    writeLine(Stream::Out, "\U0001F3B5 QuellinOfflinePlayer - Vantro Edition");
    writeLine(Stream::Out, "================================");

    CatalogueSettings settings{options.depth, options.settleSeconds * 1'000'000'000, std::nullopt};
    if (options.index == IndexUse::ReadAndWrite && absolutePath) {
        if (auto location = indexLocation(std::move(*absolutePath))) {
            if (!location->folderNotice.empty())
                writeLine(Stream::Err, "\u26A0\uFE0F " + consoleText(location->folderNotice));
            settings.index = std::move(*location);
        }
    }
    auto catalogue = std::make_unique<FolderCatalogue>(folder, std::move(settings));
    auto first = catalogue->firstLook();
    if (!first) {
        writeLine(Stream::Err, "\u274C Error scanning files: " + first.error().message);
        return std::unexpected(EarlyExit{1});
    }
    for (const Error& unlisted : first->unlistedFolders)
        writeLine(Stream::Out, "\u26A0\uFE0F Skipping folder: " + consoleText(unlisted.message));
    const auto hintRecursive = [] {
        writeLine(Stream::Out, "\u26A0\uFE0F Sub-folders hold recordings: start with --recursive (-r) to list them too.");
    };
    if (first->filesFound == 0) {
        writeLine(Stream::Out, "\u26A0\uFE0F No audio files (.wav, .mp3) found in current directory.");
        if (options.depth == FolderDepth::TopOnly && folder.subFoldersHoldRecordings()) hintRecursive();
        return std::unexpected(EarlyExit{0});
    }
    writeLine(Stream::Out, "\U0001F4C1 Found " + std::to_string(first->filesFound) + " audio files");
    // Written at once: a write, and a wake-up of whatever reads the console,
    // for each of thousands of lines would cost more than the rest here.
    if (!first->skipLines.empty()) writeLine(Stream::Out, first->skipLines);
    // A few recordings on top may hide many more below: only one level is
    // looked at, so the hint costs one listing per sub-folder.
    if (options.depth == FolderDepth::TopOnly && folder.recordingsOneLevelDown() > 0) hintRecursive();
    if (first->indexNotSaved)
        writeLine(Stream::Err, "\u26A0\uFE0F Could not save the index: " + first->indexNotSaved->message);
    if (catalogue->records()->empty()) {
        writeLine(Stream::Out, "\u26A0\uFE0F No valid records found.");
        return std::unexpected(EarlyExit{0});
    }
    return Catalogue{std::move(catalogue), first->filesFound};
}

}  // namespace quellin
