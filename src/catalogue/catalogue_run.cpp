#include "catalogue/catalogue_run.hpp"

#include <algorithm>
#include <string>

#include "catalogue/batch_extraction.hpp"
#include "catalogue/console_text.hpp"
#include "catalogue/scan_files.hpp"
#include "common/console.hpp"

namespace quellin {

std::expected<Catalogue, EarlyExit> runCatalogue(const CommandLine& /*options*/) {
    writeLine(Stream::Out, "\U0001F3B5 QuellinOfflinePlayer - Vantro Edition");
    writeLine(Stream::Out, "================================");

    const auto names = scanFiles();
    if (!names) {
        writeLine(Stream::Err, "\u274C Error scanning files: " + names.error().message);
        return std::unexpected(EarlyExit{1});
    }
    if (names->empty()) {
        writeLine(Stream::Out, "\u26A0\uFE0F No audio files (.wav, .mp3) found in current directory.");
        return std::unexpected(EarlyExit{0});
    }
    writeLine(Stream::Out, "\U0001F4C1 Found " + std::to_string(names->size()) + " audio files");

    Catalogue catalogue;
    catalogue.filesFound = names->size();
    auto extracted = extractFiles(*names);
    for (std::size_t i = 0; i < names->size(); ++i) {
        const std::string& name = (*names)[i];
        auto& record = extracted[i];
        if (!record) {
            writeLine(Stream::Out, "\u26A0\uFE0F Skipping " + consoleText(name) + ": " +
                                       consoleText(record.error().message));
            continue;
        }
        catalogue.records.push_back(std::move(*record));
    }
    if (catalogue.records.empty()) {
        writeLine(Stream::Out, "\u26A0\uFE0F No valid records found.");
        return std::unexpected(EarlyExit{0});
    }
    std::stable_sort(catalogue.records.begin(), catalogue.records.end(),
                     [](const Record& a, const Record& b) { return a.Timestamp > b.Timestamp; });
    return catalogue;
}

}  // namespace quellin
