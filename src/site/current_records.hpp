#pragma once
// The record list the handlers serve while the folder changes: each state is
// an immutable snapshot, and publishing swaps the current one whole, so a
// request sees one list from its start to its end and no lock is held while
// it is written out.
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/folder_catalogue.hpp"
#include "catalogue/record.hpp"
#include "site/real_names.hpp"

namespace quellin::site {

class RecordsSnapshot {
public:
    // The records are shared with the catalogue that made them, which never
    // changes a list once made.
    RecordsSnapshot(std::uint64_t version, std::string todayJalali, SharedRecords records);

    std::uint64_t version() const { return version_; }
    const std::string& todayJalali() const { return todayJalali_; }
    const RecordList& records() const { return *records_; }
    // Position in records() of the record with this non-empty Filename.
    std::optional<std::size_t> positionOf(std::string_view filename) const;
    // The listed names of these records that are not the files' own, made on
    // first use, so a recording added while serving plays by its listed name.
    const RealNames& realNames() const;

    // The page's first data (page_data.hpp), made on first use and kept.
    const std::string& pageData() const;
    // The columns the page fetches and the indented JSON are not kept: either
    // would be a second copy of the records, larger than the list itself, for
    // an answer a page asks for once. The columns may be made ahead, beside
    // the start (prepareColumns): the first request takes those, the others
    // have them made for them.
    void prepareColumns() const;
    std::string recordColumns() const;
    std::string recordsJSON() const;

private:
    std::uint64_t version_;
    std::string todayJalali_;
    SharedRecords records_;
    mutable std::once_flag byFilenameOnce_;
    // Positions of the named records in byte order of Filename, the lowest
    // position first among equal names: four bytes a record.
    mutable std::vector<std::uint32_t> byFilename_;
    mutable std::once_flag realNamesOnce_;
    mutable RealNames realNames_;
    mutable std::once_flag pageDataOnce_;
    mutable std::string pageData_;
    mutable std::once_flag columnsOnce_;
    mutable std::mutex columnsLock_;
    mutable std::string firstColumns_;  // made ahead, until a request takes them
    mutable bool columnsTaken_ = false;
};

class CurrentRecords {
public:
    // The start-up list; versions count on from `firstVersion`.
    CurrentRecords(SharedRecords records, std::string todayJalali, std::uint64_t firstVersion);
    CurrentRecords(const std::vector<Record>& records, std::string todayJalali, std::uint64_t firstVersion)
        : CurrentRecords(std::make_shared<const RecordList>(records), std::move(todayJalali), firstVersion) {}

    std::shared_ptr<const RecordsSnapshot> current() const;

    // Makes `records` (newest first) the current list. `changes` names the
    // records that differ from the current list; `unnamed` says that some
    // change concerns a record without a Filename, which only a whole new
    // list can tell the page about.
    void publish(SharedRecords records, std::string todayJalali, std::vector<RecordChange> changes, bool unnamed);
    void publish(const std::vector<Record>& records, std::string todayJalali, std::vector<RecordChange> changes,
                 bool unnamed) {
        publish(std::make_shared<const RecordList>(records), std::move(todayJalali), std::move(changes), unnamed);
    }

    // The body of /api/changes for a client that holds version `since`.
    std::string changesSince(std::optional<std::uint64_t> since) const;

    // How many past changes are kept to answer changesSince.
    std::size_t historyLength() const;

private:
    struct ChangeSet {
        std::uint64_t version;  // the version these changes lead to
        std::vector<RecordChange> changes;
        bool unnamed;
    };

    mutable std::mutex lock_;
    std::shared_ptr<const RecordsSnapshot> current_;
    std::deque<ChangeSet> history_;  // oldest first, bounded
    std::size_t historyNames_ = 0;
};

}  // namespace quellin::site
