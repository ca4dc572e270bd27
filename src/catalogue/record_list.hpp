#pragma once
// The records, newest first, as the catalogue makes them and the site serves
// them: one fixed row per record and one block of text, the texts that
// repeat across records (Date, Time, Channel, CallType, Dir) kept once each.
// At half a million records a Record each would be about 500 bytes a record
// in strings and their allocations; a row and its texts are about 170.
//
// A record sits in a slot that stays its own while the list is remade from
// the last one (the catalogue knows its files' records by slot), and the
// order, newest first, is a list of slots. A list once made never changes.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <functional>
#include <vector>

#include <boost/unordered/unordered_flat_map.hpp>

#include "catalogue/record.hpp"

namespace quellin {

class RecordList {
public:
    using Slot = std::uint32_t;
    static constexpr Slot noSlot = ~Slot{0};

    RecordList() = default;
    // The records in the order given, each from the file its Filename names.
    RecordList(std::span<const Record> records);  // NOLINT: lists in tests are written as records
    RecordList(const std::vector<Record>& records) : RecordList(std::span<const Record>(records)) {}

    std::size_t size() const { return order_.size(); }
    bool empty() const { return order_.empty(); }
    RecordView operator[](std::size_t position) const { return view(order_[position]); }
    Slot slotAt(std::size_t position) const { return order_[position]; }

    RecordView view(Slot slot) const;
    // The name of the file the record was read from, which its Filename is
    // when it has one.
    std::string_view file(Slot slot) const;
    std::int64_t timestamp(Slot slot) const { return rows_[slot].timestamp; }
    // Slots in use or vacant: every slot is below this.
    std::size_t slots() const { return rows_.size(); }

    std::vector<Record> records() const;

    // One member of the record at `position` without making its whole view,
    // for writers that go over one member of every record.
    std::string_view text(std::size_t position, std::string_view RecordView::*member) const;
    std::int64_t number(std::size_t position, std::int64_t RecordView::*member) const;
    // For the members kept once per distinct text (Date, Time, Channel,
    // CallType, Dir): the text's number, below valueCount(), the same number
    // for the same text; nothing for the others.
    std::optional<std::uint32_t> valueNumber(std::size_t position, std::string_view RecordView::*member) const;
    std::size_t valueCount() const { return valueEnds_.size(); }
    // The bytes of the texts each record keeps of its own (its file's name,
    // CallerNumber, CalledNumber), for reserving a writer's room.
    std::size_t ownTextBytes() const { return text_.size() - unusedText_; }
    std::string_view valueText(std::uint32_t number) const { return value(number); }

    class Iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = RecordView;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = RecordView;
        Iterator() = default;
        Iterator(const RecordList* list, std::size_t position) : list_(list), position_(position) {}
        RecordView operator*() const { return (*list_)[position_]; }
        Iterator& operator++() { ++position_; return *this; }
        Iterator operator++(int) { Iterator was = *this; ++position_; return was; }
        difference_type operator-(const Iterator& other) const {
            return static_cast<difference_type>(position_) - static_cast<difference_type>(other.position_);
        }
        bool operator==(const Iterator& other) const { return position_ == other.position_; }

    private:
        const RecordList* list_ = nullptr;
        std::size_t position_ = 0;
    };
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, size()}; }

    class Builder;

private:
    // Texts a record keeps of its own follow each other in text_ from
    // textAt: the file's name, the Filename when it is neither empty nor the
    // file's name, CallerNumber, CalledNumber.
    enum class FilenameForm : std::uint8_t { Empty, SameAsFile, Own };
    struct Row {
        std::int64_t timestamp = 0;
        std::int64_t size = 0;
        std::int64_t duration = 0;
        std::int64_t modifiedSeconds = 0;
        audio::PackedFormat format = audio::noPackedFormat;
        std::uint64_t textAt = 0;
        std::uint32_t filenameAt = 0;  // where each text starts, from textAt
        std::uint32_t callerAt = 0;
        std::uint32_t calledAt = 0;
        std::uint32_t textEnd = 0;
        std::uint32_t date = 0;  // positions in values_
        std::uint32_t time = 0;
        std::uint32_t channel = 0;
        std::uint32_t callType = 0;
        std::uint32_t dir = 0;
        FilenameForm filename = FilenameForm::Empty;
        bool vacant = false;  // a slot whose record left; a later one may take it
    };

    std::vector<Row> rows_;  // by slot
    std::vector<Slot> order_;  // newest first
    std::string text_;
    std::uint64_t unusedText_ = 0;  // bytes of text_ that only vacant or replaced rows used
    // The repeated texts, each once: value i ends at valueEnds_[i] in
    // valueText_ and starts where value i - 1 ends.
    std::string valueText_;
    std::vector<std::uint32_t> valueEnds_;

    static const std::uint32_t* shared(const Row& row, std::string_view RecordView::*member);
    std::string_view ownText(const Row& row, std::string_view RecordView::*member) const;

    std::string_view value(std::uint32_t at) const {
        const std::uint32_t start = at == 0 ? 0 : valueEnds_[at - 1];
        return std::string_view(valueText_).substr(start, valueEnds_[at] - start);
    }
};

// Makes a list: an empty one, or the last list's records in their slots, to
// which records are added and from which they are removed, then the order.
class RecordList::Builder {
public:
    Builder() = default;
    explicit Builder(const RecordList& last);

    // Room for `records` more records with `textBytes` of texts of their own.
    void reserve(std::size_t records, std::size_t textBytes);
    Slot add(const RecordView& record, std::string_view file);
    void remove(Slot slot);

    RecordView view(Slot slot) const { return list_.view(slot); }
    std::string_view file(Slot slot) const { return list_.file(slot); }
    std::int64_t timestamp(Slot slot) const { return list_.timestamp(slot); }

    // The list, with these slots newest first. A list made afresh, or one
    // whose dropped texts are due to go, is laid out anew in that order (a
    // writer going down the list then reads its memory in turn): `renumbered`
    // then gives each slot's new number, and is empty otherwise.
    struct Made;
    Made finish(std::vector<Slot> order);

private:
    std::uint32_t valueOf(std::string_view text);

    RecordList list_;
    bool fresh_ = true;  // no list before this one
    std::vector<Slot> vacant_;
    // Looked up by a view, without making a string of it.
    struct TextHash : std::hash<std::string_view> {
        using is_transparent = void;
    };
    struct TextEqual : std::equal_to<std::string_view> {
        using is_transparent = void;
    };
    boost::unordered_flat_map<std::string, std::uint32_t, TextHash, TextEqual> valueIndex_;  // made on the first add
    bool indexed_ = false;
};

struct RecordList::Builder::Made {
    RecordList list;
    std::vector<Slot> renumbered;  // by old slot; noSlot for those that left
};

}  // namespace quellin
