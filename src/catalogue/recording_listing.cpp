/*
 * Finds recordings by name, in one folder or in everything below it. The walk takes in one
 * folder's entries at a time, keeps the matching names and sets sub-folders and links to folders
 * aside for later turns. The identities of the folders it has entered last for the whole walk and
 * keep a folder from being listed twice. A goal and an entry budget can end the walk early, so a
 * full listing and a yes-or-no question share it; its results are read after run().
 */
#include "catalogue/recording_listing.hpp"

#include <algorithm>
#include <deque>
#include <set>
#include <string_view>

#include "catalogue/scan_files.hpp"
#include "platform/directory.hpp"
#include "platform/file_status.hpp"

namespace quellin {
namespace {

bool isRecordingName(std::string_view name) { return name.ends_with(".wav") || name.ends_with(".mp3"); }

std::string joined(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "/" + name;
}

// Breadth first through the real folders; links to folders wait until no
// real folder is left, so a folder reachable without a link is listed under
// its own path, and each is then followed in byte order of its path.
class FolderWalk {
public:
    enum class Goal { AllRecordings, AnyRecording };

    FolderWalk(const std::string& root, Goal goal, std::size_t entryBudget)
        : root_(root), goal_(goal), entryBudget_(entryBudget) {}

    Result<void> run() {
        // The top folder's identity goes in first, so a link further down that leads back to it is
        // not followed.
        if (auto top = platform::fileStatus(root_); top) visited_.insert(top->identity);
        auto first = platform::listDirectory(root_);
        if (!first) return std::unexpected(first.error());
        take("", std::move(*first));
        while (!done()) {
            std::string folder;
            if (!folders_.empty()) {
                folder = std::move(folders_.front());
                folders_.pop_front();
            } else if (!links_.empty()) {
                folder = *links_.begin();
                links_.erase(links_.begin());
                // Tested when the link's turn comes, not when it is found: by then its target may
                // have been listed under its own path or through an earlier link.
                if (!enter(folder)) continue;
            } else {
                break;
            }
            auto entries = platform::listDirectory(pathInFolder(root_, folder));
            if (!entries) {
                // Only the top folder's failure ends the walk; a sub-folder's is noted and the
                // rest goes on.
                listing_.unlistedFolders.push_back(entries.error());
                continue;
            }
            take(folder, std::move(*entries));
        }
        return {};
    }

    RecordingListing& listing() { return listing_; }
    bool found() const { return !listing_.names.empty(); }

private:
    // Asked between folders, so with AnyRecording the folder in hand is still taken in to its end.
    bool done() const { return (goal_ == Goal::AnyRecording && found()) || entryBudget_ == 0; }

    // Marks a folder as listed; false when it was already.
    bool enter(const std::string& folder) {
        const auto status = platform::fileStatus(pathInFolder(root_, folder));
        if (!status || status->type != platform::FileType::Folder) return false;
        return visited_.insert(status->identity).second;
    }

    // `folder` is relative to the root, empty for the root itself. Every entry costs one from the
    // budget, whatever its kind, and entries left when it reaches zero are dropped.
    void take(const std::string& folder, std::vector<platform::DirectoryEntry> entries) {
        for (platform::DirectoryEntry& entry : entries) {
            if (entryBudget_ == 0) return;
            --entryBudget_;
            std::string path = joined(folder, entry.name);
            switch (entry.kind) {
                case platform::EntryKind::Folder:
                    // A folder mounted twice (a bind mount) would repeat itself.
                    if (enter(path)) folders_.push_back(std::move(path));
                    break;
                case platform::EntryKind::Link:
                    // A link that does not lead to a folder, or whose target has no status, falls
                    // through and is judged by its own name like a file.
                    if (const auto target = platform::fileStatus(pathInFolder(root_, path));
                        target && target->type == platform::FileType::Folder) {
                        links_.insert(std::move(path));
                        break;
                    }
                    [[fallthrough]];
                case platform::EntryKind::Other:
                    if (isRecordingName(entry.name)) listing_.names.push_back(std::move(path));
                    break;
            }
        }
    }

    // A reference, so the caller's string must outlive the walk.
    const std::string& root_;
    Goal goal_;
    std::size_t entryBudget_;
    std::set<platform::FileIdentity> visited_;
    std::deque<std::string> folders_;
    std::set<std::string> links_;
    RecordingListing listing_;
};

}  // namespace

std::string pathInFolder(std::string_view folder, std::string_view name) {
    if (folder == ".") return std::string(name);
    std::string path(folder);
    if (!path.ends_with('/')) path += '/';
    return path.append(name);
}

Result<RecordingListing> listRecordings(const std::string& folder, FolderDepth depth) {
    if (depth == FolderDepth::TopOnly) {
        auto names = scanFiles(folder);
        if (!names) return std::unexpected(names.error());
        return RecordingListing{std::move(*names), {}};
    }
    FolderWalk walk(folder, FolderWalk::Goal::AllRecordings, static_cast<std::size_t>(-1));
    if (auto walked = walk.run(); !walked) return std::unexpected(walked.error());
    // Names arrive folder by folder, "b.wav" of the top folder before "a/x.wav"; sorted, "a/x.wav"
    // comes first.
    RecordingListing& listing = walk.listing();
    // std::string compares as unsigned bytes.
    std::sort(listing.names.begin(), listing.names.end());
    // `listing` refers to a member of `walk`, so without the move the names would be copied.
    return std::move(listing);
}

bool subFoldersHoldRecordings(const std::string& folder) {
    constexpr std::size_t entryBudget = 100'000;
    FolderWalk walk(folder, FolderWalk::Goal::AnyRecording, entryBudget);
    // A recording found before the budget ran out still counts; a top folder that cannot be listed
    // gives false.
    return walk.run().has_value() && walk.found();
}

std::size_t recordingsOneLevelDown(const std::string& folder) {
    auto entries = platform::listDirectory(folder);
    if (!entries) return 0;
    std::size_t count = 0;
    for (const platform::DirectoryEntry& entry : *entries) {
        const std::string path = pathInFolder(folder, entry.name);
        if (entry.kind == platform::EntryKind::Other) continue;
        if (entry.kind == platform::EntryKind::Link) {
            const auto target = platform::fileStatus(path);
            if (!target || target->type != platform::FileType::Folder) continue;
        }
        // A sub-folder that cannot be scanned adds nothing, and the count goes on with the next.
        if (auto names = scanFiles(path)) count += names->size();
    }
    return count;
}

}  // namespace quellin
