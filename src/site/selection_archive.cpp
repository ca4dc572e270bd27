/*
 * Plans a ZIP's exact size, then produces its bytes on demand as a small state machine. `readAt`
 * copies from two sources, the prepared piece in `pending_` and the current entry's data, and
 * calls `advance` for the next step when both are used up. Each member goes through Header, Data
 * and Descriptor; after the last one the directory closes the archive. Reads must be sequential,
 * because no earlier byte is kept.
 */
#include "site/selection_archive.hpp"

#include <algorithm>
#include <cstring>

#include "platform/local_time.hpp"

namespace quellin::site {
namespace {

constexpr std::string_view recordsCsvName = "records.csv";

// A time that cannot be converted gives a default entry time; it does not fail the archive.
zip::EntryTime entryTime(std::int64_t epochSeconds) {
    auto local = platform::toLocalTime(epochSeconds);
    if (!local) return {};
    return {static_cast<int>(local->year), local->month, local->day, local->hour, local->minute, local->second};
}

}  // namespace

Result<std::shared_ptr<SelectionArchive>> SelectionArchive::plan(std::vector<ArchiveMember> members,
                                                                 std::string recordsCsv, std::int64_t nowSeconds,
                                                                 zip::ZipLimits limits) {
    // The CSV has an empty path because its bytes come from memory. It must stay the last member:
    // `advance` tells it from the files by its position alone. Its size is taken here, before the
    // text is moved into the archive.
    members.push_back({std::string(recordsCsvName), {}, recordsCsv.size(), nowSeconds});
    std::vector<zip::PlannedEntry> entries;
    entries.reserve(members.size());
    for (const ArchiveMember& member : members) entries.push_back({member.entryName, member.size});
    auto size = zip::ZipWriter::plannedSize(entries, limits);
    if (!size) return std::unexpected(size.error());
    // Written with `new` because the constructor is private, which std::make_shared could not
    // reach.
    return std::shared_ptr<SelectionArchive>(
        new SelectionArchive(std::move(members), std::move(recordsCsv), limits, *size));
}

SelectionArchive::SelectionArchive(std::vector<ArchiveMember> members, std::string recordsCsv, zip::ZipLimits limits,
                                   std::uint64_t size)
    : members_(std::move(members)), recordsCsv_(std::move(recordsCsv)), writer_(limits), size_(size) {}

// Called only once `pending_` has been copied out and no entry data is left, as it discards the
// old piece first. Returning true does not mean there are bytes: the Data step only prepares the
// source, and the caller loops again.
bool SelectionArchive::advance() {
    pending_.clear();
    pendingAt_ = 0;
    switch (step_) {
        case Step::Header: {
            if (member_ == members_.size()) {
                auto end = writer_.finish();
                if (!end) return false;
                pending_ = std::move(*end);
                step_ = Step::Directory;
                return true;
            }
            const ArchiveMember& member = members_[member_];
            auto header = writer_.beginEntry(member.entryName, member.size, entryTime(member.modifiedSeconds));
            if (!header) return false;
            pending_ = std::move(*header);
            step_ = Step::Data;
            return true;
        }
        case Step::Data: {
            const ArchiveMember& member = members_[member_];
            dataLeft_ = member.size;
            if (member_ + 1 < members_.size()) {
                auto file = platform::FileReader::open(member.path);
                // The planned size is already announced, so a file that cannot be opened or has
                // another size now stops the archive here.
                if (!file || file->size() != member.size) return false;
                file_.emplace(std::move(*file));
            }
            step_ = Step::Descriptor;
            return true;
        }
        case Step::Descriptor: {
            // The file is closed before the next is opened, so at most one is open at a time. An
            // empty member comes straight here from the Data step.
            file_.reset();
            auto descriptor = writer_.endEntry();
            if (!descriptor) return false;
            pending_ = std::move(*descriptor);
            ++member_;
            step_ = Step::Header;
            return true;
        }
        case Step::Directory:
            step_ = Step::Done;
            return false;
        case Step::Done:
            return false;
    }
    return false;
}

std::size_t SelectionArchive::readAt(std::int64_t offset, char* into, std::size_t length) {
    // Only the offset right after the last byte produced is served; another gets 0 and leaves the
    // state as it was.
    if (offset < 0 || static_cast<std::uint64_t>(offset) != produced_) return 0;
    std::size_t made = 0;
    while (made < length) {
        if (pendingAt_ < pending_.size()) {
            const std::size_t count = std::min(length - made, pending_.size() - pendingAt_);
            std::memcpy(into + made, pending_.data() + pendingAt_, count);
            pendingAt_ += count;
            made += count;
            continue;
        }
        // In the Descriptor step the entry's data is still owed while `dataLeft_` is above 0; the
        // descriptor may follow only after it. Capping the read at `dataLeft_` keeps a file that
        // has grown within its planned size.
        if (step_ == Step::Descriptor && dataLeft_ > 0) {
            const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(length - made, dataLeft_));
            std::size_t got = 0;
            if (file_) {
                auto read = file_->read(std::span<char>(into + made, want));
                if (!read || *read == 0) break;  // shorter than planned: the answer ends here
                got = *read;
            } else {
                // The position follows from what is left: with a CSV of 100 bytes and 30 left,
                // copying resumes at 70.
                const std::size_t at = recordsCsv_.size() - static_cast<std::size_t>(dataLeft_);
                std::memcpy(into + made, recordsCsv_.data() + at, want);
                got = want;
            }
            // The writer is given the same bytes that go out, in order, before `endEntry` closes
            // the entry.
            writer_.addData(std::string_view(into + made, got));
            dataLeft_ -= got;
            made += got;
            continue;
        }
        if (!advance()) break;
    }
    produced_ += made;
    return made;
}

}  // namespace quellin::site
