/*
 * Keeps records as compact rows whose texts lie in two shared blocks. Date, Time, Channel,
 * CallType and Dir are numbers into a table of distinct values, while a row's other texts stand
 * one after another in text_, found by offsets from its textAt. A Builder copies an earlier list,
 * takes add() and remove(), and gives the new list away in finish(), which is told the order of
 * the slots. Readers by position go through order_ to a slot; a record's slot changes only when
 * finish() rebuilds the rows.
 */
#include "catalogue/record_list.hpp"

#include <numeric>
#include <utility>

#include "platform/large_pages.hpp"

namespace quellin {
namespace {

std::uint32_t offset(std::size_t bytes) { return static_cast<std::uint32_t>(bytes); }

}  // namespace

RecordList::RecordList(std::span<const Record> records) {
    Builder builder;
    std::vector<Slot> order;
    order.reserve(records.size());
    // Passing Filename as the file too stores that text once: each row becomes Empty or
    // SameAsFile, never Own.
    for (const Record& record : records) order.push_back(builder.add(record.view(), record.Filename));
    *this = std::move(builder.finish(std::move(order)).list);
}

// Where the row keeps the number of a repeated text, or null for a member whose text is the row's
// own.
const std::uint32_t* RecordList::shared(const Row& row, std::string_view RecordView::*member) {
    if (member == &RecordView::Date) return &row.date;
    if (member == &RecordView::Time) return &row.time;
    if (member == &RecordView::Channel) return &row.channel;
    if (member == &RecordView::CallType) return &row.callType;
    if (member == &RecordView::Dir) return &row.dir;
    return nullptr;
}

// Filename, CallerNumber or CalledNumber.
std::string_view RecordList::ownText(const Row& row, std::string_view RecordView::*member) const {
    // textEnd counts from textAt, so it is also the length of the row's texts. They lie as file,
    // Filename if Own, CallerNumber, CalledNumber. With file "a/b.wav", Filename "b.wav" and
    // numbers "12" and "345", filenameAt is 7, callerAt 12, calledAt 14 and textEnd 17, so
    // CallerNumber is the 2 bytes from 12.
    const std::string_view texts = std::string_view(text_).substr(row.textAt, row.textEnd);
    if (member == &RecordView::CallerNumber) return texts.substr(row.callerAt, row.calledAt - row.callerAt);
    if (member == &RecordView::CalledNumber) return texts.substr(row.calledAt, row.textEnd - row.calledAt);
    switch (row.filename) {
        case FilenameForm::Empty: return {};
        case FilenameForm::SameAsFile: return texts.substr(0, row.filenameAt);
        case FilenameForm::Own: return texts.substr(row.filenameAt, row.callerAt - row.filenameAt);
    }
    return {};
}

std::string_view RecordList::text(std::size_t position, std::string_view RecordView::*member) const {
    const Row& row = rows_[order_[position]];
    if (const std::uint32_t* number = shared(row, member)) return value(*number);
    return ownText(row, member);
}

std::int64_t RecordList::number(std::size_t position, std::int64_t RecordView::*member) const {
    const Row& row = rows_[order_[position]];
    if (member == &RecordView::Timestamp) return row.timestamp;
    if (member == &RecordView::Size) return row.size;
    return row.duration;
}

// Equal numbers mean equal texts within one list, so a caller can group records without comparing
// strings. Numbers do not carry over to another list, as finish() may rename them.
std::optional<std::uint32_t> RecordList::valueNumber(std::size_t position, std::string_view RecordView::*member) const {
    const std::uint32_t* number = shared(rows_[order_[position]], member);
    if (number == nullptr) return std::nullopt;
    return *number;
}

// Takes a slot, not a position. The texts point into this list's blocks and are good only while
// those stay unchanged.
RecordView RecordList::view(Slot slot) const {
    const Row& row = rows_[slot];
    RecordView view;
    view.Timestamp = row.timestamp;
    view.Date = value(row.date);
    view.Time = value(row.time);
    view.Channel = value(row.channel);
    view.Filename = ownText(row, &RecordView::Filename);
    view.CallerNumber = ownText(row, &RecordView::CallerNumber);
    view.CalledNumber = ownText(row, &RecordView::CalledNumber);
    view.CallType = value(row.callType);
    view.Dir = value(row.dir);
    view.Size = row.size;
    view.Duration = row.duration;
    view.audio = {row.format, row.modifiedSeconds};
    return view;
}

std::string_view RecordList::file(Slot slot) const {
    const Row& row = rows_[slot];
    return std::string_view(text_).substr(row.textAt, row.filenameAt);
}

std::vector<Record> RecordList::records() const {
    std::vector<Record> records;
    records.reserve(size());
    for (const RecordView record : *this) records.push_back(record.record());
    return records;
}

// The copied rows keep their slots, so slot numbers from the last list still work here. The order
// is emptied because finish() brings a new one, and vacant slots are gathered for add() to reuse.
RecordList::Builder::Builder(const RecordList& last) : list_(last), fresh_(last.slots() == 0) {
    list_.order_.clear();
    for (Slot slot = 0; slot < list_.rows_.size(); ++slot)
        if (list_.rows_[slot].vacant) vacant_.push_back(slot);
}

std::uint32_t RecordList::Builder::valueOf(std::string_view text) {
    // The index is built at the first look-up, so a builder that adds nothing does not pay for it.
    if (!indexed_) {
        indexed_ = true;
        valueIndex_.reserve(list_.valueEnds_.size());
        for (std::uint32_t at = 0; at < list_.valueEnds_.size(); ++at) valueIndex_.emplace(list_.value(at), at);
    }
    if (const auto found = valueIndex_.find(text); found != valueIndex_.end()) return found->second;
    const std::uint32_t number = offset(list_.valueEnds_.size());
    valueIndex_.emplace(std::string(text), number);
    list_.valueText_ += text;
    list_.valueEnds_.push_back(offset(list_.valueText_.size()));
    return number;
}

// Both amounts come on top of what the list already holds.
void RecordList::Builder::reserve(std::size_t records, std::size_t textBytes) {
    platform::reserveLarge(list_.rows_, list_.rows_.size() + records);
    platform::reserveLarge(list_.text_, list_.text_.size() + textBytes);
}

RecordList::Slot RecordList::Builder::add(const RecordView& record, std::string_view file) {
    Row row;
    row.timestamp = record.Timestamp;
    row.size = record.Size;
    row.duration = record.Duration;
    row.modifiedSeconds = record.audio.modifiedSeconds;
    row.format = record.audio.format;
    row.date = valueOf(record.Date);
    row.time = valueOf(record.Time);
    row.channel = valueOf(record.Channel);
    row.callType = valueOf(record.CallType);
    row.dir = valueOf(record.Dir);
    // A record's texts are cut when read (a few KiB at most) and a file's
    // name is a path: far below the four-byte offsets' reach.
    std::string& text = list_.text_;
    // The new texts go at the end of the block even when the row reuses a vacant slot; the old
    // row's texts stay behind, counted in unusedText_.
    row.textAt = text.size();
    text += file;
    row.filenameAt = offset(file.size());
    if (record.Filename.empty()) {
        row.filename = FilenameForm::Empty;
    } else if (record.Filename == file) {
        row.filename = FilenameForm::SameAsFile;
    } else {
        row.filename = FilenameForm::Own;
        text += record.Filename;
    }
    // For Empty and SameAsFile nothing was appended, so callerAt equals filenameAt.
    row.callerAt = offset(text.size() - row.textAt);
    text += record.CallerNumber;
    row.calledAt = offset(text.size() - row.textAt);
    text += record.CalledNumber;
    row.textEnd = offset(text.size() - row.textAt);

    if (!vacant_.empty()) {
        const Slot slot = vacant_.back();
        vacant_.pop_back();
        list_.rows_[slot] = row;
        return slot;
    }
    list_.rows_.push_back(row);
    return static_cast<Slot>(list_.rows_.size() - 1);
}

// The texts stay in the block until finish() rebuilds it. A slot must be removed once only: a
// second time would count its texts twice and offer the slot to two later records.
void RecordList::Builder::remove(Slot slot) {
    Row& row = list_.rows_[slot];
    row.vacant = true;
    list_.unusedText_ += row.textEnd;
    vacant_.push_back(slot);
}

RecordList::Builder::Made RecordList::Builder::finish(std::vector<Slot> order) {
    // renumbered is filled only if the rows are rebuilt; otherwise every slot keeps its number.
    // With 1000 bytes of text, 500 unused bring a rebuild and 499 do not.
    Made made;
    // Texts of records that left are dropped once they are half the block.
    if (fresh_ || (list_.unusedText_ > 0 && list_.unusedText_ * 2 >= list_.text_.size())) {
        std::vector<Row> rows;
        platform::reserveLarge(rows, order.size());
        std::string text;
        platform::reserveLarge(text, list_.text_.size() - list_.unusedText_);
        // Old slots that the order does not name stay noSlot.
        made.renumbered.assign(list_.rows_.size(), noSlot);
        // Rows are laid out in list order, so slot and position become the same. The order is
        // rewritten in place to the new slots before it is stored below.
        for (Slot& slot : order) {
            Row row = list_.rows_[slot];
            const std::uint64_t at = text.size();
            text.append(list_.text_, row.textAt, row.textEnd);
            // The other offsets count from textAt, so they hold after the move.
            row.textAt = at;
            made.renumbered[slot] = static_cast<Slot>(rows.size());
            slot = static_cast<Slot>(rows.size());
            rows.push_back(row);
        }
        list_.rows_ = std::move(rows);
        list_.text_ = std::move(text);
        list_.unusedText_ = 0;
    }
    list_.order_ = std::move(order);
    // Repeated texts no record uses any more (days long gone, say) are
    // dropped once they are most of the values.
    std::vector<bool> used(list_.valueEnds_.size());
    std::size_t usedCount = 0;
    for (const Row& row : list_.rows_) {
        if (row.vacant) continue;
        for (const std::uint32_t at : {row.date, row.time, row.channel, row.callType, row.dir}) {
            if (!used[at]) ++usedCount;
            used[at] = true;
        }
    }
    // Of 2000 values, 999 in use bring a rebuild and 1000 do not; tables of up to 1024 values are
    // left alone.
    if (usedCount * 2 < used.size() && used.size() > 1024) {
        std::vector<std::uint32_t> renamed(used.size());
        std::string valueText;
        std::vector<std::uint32_t> valueEnds;
        // Values in use keep their relative order: if 0, 2 and 5 are used, they become 0, 1 and 2.
        for (std::uint32_t at = 0; at < used.size(); ++at) {
            if (!used[at]) continue;
            renamed[at] = offset(valueEnds.size());
            valueText += list_.value(at);
            valueEnds.push_back(offset(valueText.size()));
        }
        // A vacant row may name a dropped value, so it is set to 0 rather than renamed.
        for (Row& row : list_.rows_)
            for (std::uint32_t* at : {&row.date, &row.time, &row.channel, &row.callType, &row.dir})
                *at = row.vacant ? 0 : renamed[*at];
        list_.valueText_ = std::move(valueText);
        list_.valueEnds_ = std::move(valueEnds);
    }
    // The vacant slots and the value index describe the list that is about to be moved out, so
    // they go with it.
    vacant_.clear();
    valueIndex_.clear();
    indexed_ = false;
    fresh_ = true;
    made.list = std::move(list_);
    return made;
}

}  // namespace quellin
