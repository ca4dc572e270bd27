/*
 * Implements the Folder interface over one map from slash-separated names to files, from which
 * listing, status and reading all answer. Tests change the map through write, append, rename and
 * remove, and a write stamps the file with the current clock, which stands still until advance
 * moves it. Reading parses the stored text into records and logs the names asked for, so a test
 * can check which files were read.
 */
#pragma once
// A recordings folder held in memory, with a clock the test moves: the rules
// of the catalogue run on it without the disk and without sleeping.
#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "catalogue/extraction.hpp"
#include "catalogue/folder.hpp"

namespace quellin {

class MemoryFolder final : public Folder {
public:
    // Writes `content` now: size and times change, the identity stays.
    void write(const std::string& name, const std::string& content) {
        // A new name gets a default entry with identity 0, which marks it as not yet numbered.
        // Rewriting keeps the identity, the failure and the held flag, while removing a name and
        // writing it again gives a fresh identity.
        File& file = files_[name];
        if (file.identity == 0) file.identity = ++identities_;
        file.content = content;
        file.status = {platform::FileType::Regular, static_cast<std::int64_t>(content.size()), clock_, clock_,
                       {1, file.identity}};
    }
    // The name must exist: at() throws std::out_of_range otherwise.
    void append(const std::string& name, const std::string& more) { write(name, files_.at(name).content + more); }
    void remove(const std::string& name) { files_.erase(name); }
    void rename(const std::string& from, const std::string& to) {
        // The whole entry moves, so identity and times survive, and a file already at the target
        // is replaced. The right side is evaluated first, so a missing source throws before an
        // empty target is made.
        files_[to] = files_.at(from);
        files_.erase(from);
    }
    // A file whose reading fails with `message`, as a locked one would.
    void makeUnreadable(const std::string& name, std::string message) { files_.at(name).failure = std::move(message); }
    void holdOpenForWriting(const std::string& name, bool held) { files_.at(name).heldForWriting = held; }

    void advance(double seconds) {
        // Whole seconds carry over: 1.5 s added to a clock at 600,000,000 ns makes 2,100,000,000
        // ns, that is 2 s more and 100,000,000 ns left.
        const auto nanoseconds = static_cast<std::int64_t>(seconds * 1e9) + clock_.nanoseconds;
        clock_.seconds += nanoseconds / 1'000'000'000;
        clock_.nanoseconds = static_cast<std::uint32_t>(nanoseconds % 1'000'000'000);
    }

    // Every name read so far, in the order of the reads.
    const std::vector<std::string>& reads() const { return reads_; }

    Result<RecordingListing> list(FolderDepth depth) override {
        RecordingListing listing;
        for (const auto& [name, file] : files_)
            if (depth == FolderDepth::Recursive || name.find('/') == std::string::npos) listing.names.push_back(name);
        return listing;
    }
    bool subFoldersHoldRecordings() override {
        return std::any_of(files_.begin(), files_.end(), [](const auto& file) { return file.first.find('/') != std::string::npos; });
    }
    std::size_t recordingsOneLevelDown() override {
        // Exactly one slash counts: "a/b.wav" does, "a.wav" and "a/b/c.wav" do not.
        return std::count_if(files_.begin(), files_.end(),
                             [](const auto& file) { return std::count(file.first.begin(), file.first.end(), '/') == 1; });
    }
    Result<platform::FileStatus> status(const std::string& name) const override {
        const auto found = files_.find(name);
        if (found == files_.end()) return fail("stat " + name + ": No such file or directory");
        return found->second.status;
    }
    bool beingWritten(const std::string& name) const override {
        const auto found = files_.find(name);
        return found != files_.end() && found->second.heldForWriting;
    }
    std::vector<Result<Record>> read(std::span<const std::string> names) override {
        std::vector<Result<Record>> outcomes;
        for (const std::string& name : names) {
            // Logged before the lookup, so failed reads count too. Outcomes keep the order of the
            // names, one for each.
            reads_.push_back(name);
            const auto found = files_.find(name);
            if (found == files_.end()) {
                outcomes.push_back(fail("failed to read file: open " + name + ": No such file or directory"));
            } else if (!found->second.failure.empty()) {
                outcomes.push_back(fail(found->second.failure));
            } else if (auto record = recordFromText(found->second.content, name)) {
                // The size is that of the stored content, whatever the parser set.
                record->Size = found->second.status.size;
                outcomes.push_back(std::move(*record));
            } else {
                outcomes.push_back(fail("no valid metadata found", Failure::NoMetadata));
            }
        }
        return outcomes;
    }
    platform::FileTime now() const override { return clock_; }

private:
    struct File {
        std::string content;
        platform::FileStatus status;
        std::uint64_t identity = 0;
        std::string failure;
        bool heldForWriting = false;
    };
    std::map<std::string, File> files_;  // std::string orders by bytes, as listings are
    platform::FileTime clock_{1'700'000'000, 0};
    std::uint64_t identities_ = 0;
    std::vector<std::string> reads_;
};

}  // namespace quellin
