#pragma once
// One call as extracted from one recording file, and the one list of its
// members that the JSON writer, the columns and the index go over; with it,
// the file's audio format, which only the audio routes and the index use.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "audio/packed_format.hpp"

namespace quellin {

// The audio format read from a file's first bytes when its record was made,
// and the file's modification time then: a route trusts the format while the
// file it opens still has that time and the record's Size.
struct KeptAudio {
    audio::PackedFormat format = audio::noPackedFormat;  // none: not audio the reader knows, or cut short
    std::int64_t modifiedSeconds = 0;

    bool operator==(const KeptAudio&) const = default;
};

struct RecordView;

struct Record {
    std::int64_t Timestamp = 0;  // start time, epoch seconds; 0 when the file gave none
    std::string Date;
    std::string Time;
    std::string Channel;
    std::string Filename;
    std::string CallerNumber;
    std::string CalledNumber;
    std::string CallType;
    std::string Dir;  // direction marker emoji, or empty
    std::int64_t Size = 0;
    std::int64_t Duration = 0;
    KeptAudio audio;  // not a member of the JSON object or the columns

    bool operator==(const Record&) const = default;
    RecordView view() const;
};

// A record as the lists keep it: the same members, its texts views into the
// list (or into the Record it was taken from), so a list of half a million
// calls is a few compact blocks rather than millions of strings.
struct RecordView {
    std::int64_t Timestamp = 0;
    std::string_view Date;
    std::string_view Time;
    std::string_view Channel;
    std::string_view Filename;
    std::string_view CallerNumber;
    std::string_view CalledNumber;
    std::string_view CallType;
    std::string_view Dir;
    std::int64_t Size = 0;
    std::int64_t Duration = 0;
    KeptAudio audio;

    bool operator==(const RecordView&) const = default;
    Record record() const {
        return {Timestamp, std::string(Date), std::string(Time), std::string(Channel), std::string(Filename),
                std::string(CallerNumber), std::string(CalledNumber), std::string(CallType), std::string(Dir),
                Size, Duration, audio};
    }
};

inline RecordView Record::view() const {
    return {Timestamp, Date, Time, Channel, Filename, CallerNumber, CalledNumber, CallType, Dir, Size, Duration, audio};
}

// Whether a record's JSON object leaves a member out when it is "" or 0.
enum class WhenEmpty { Written, LeftOut };

template <class T>
struct RecordMember {
    using Type = T;
    std::string_view name;  // in JSON, in the columns and in the page
    T RecordView::*of;
    WhenEmpty whenEmpty = WhenEmpty::Written;
};

// Whether a RecordMember (or a reference to one) is a text member.
template <class Member>
inline constexpr bool isTextMember = std::is_same_v<typename std::remove_cvref_t<Member>::Type, std::string_view>;

// Every member once, in the order of the JSON object, the columns and the
// index. The page's recordsFromColumns is checked against this list by a test.
inline constexpr std::tuple recordMembers{
    RecordMember<std::int64_t>{"Timestamp", &RecordView::Timestamp},
    RecordMember<std::string_view>{"Date", &RecordView::Date},
    RecordMember<std::string_view>{"Time", &RecordView::Time},
    RecordMember<std::string_view>{"Channel", &RecordView::Channel},
    RecordMember<std::string_view>{"Filename", &RecordView::Filename},
    RecordMember<std::string_view>{"CallerNumber", &RecordView::CallerNumber, WhenEmpty::LeftOut},
    RecordMember<std::string_view>{"CalledNumber", &RecordView::CalledNumber, WhenEmpty::LeftOut},
    RecordMember<std::string_view>{"CallType", &RecordView::CallType, WhenEmpty::LeftOut},
    RecordMember<std::string_view>{"Dir", &RecordView::Dir},
    RecordMember<std::int64_t>{"Size", &RecordView::Size},
    RecordMember<std::int64_t>{"Duration", &RecordView::Duration, WhenEmpty::LeftOut},
};

// Calls visit(member) for each member in order; `member` is a
// RecordMember<std::int64_t> or a RecordMember<std::string>. Unrolled at
// compile time, so a writer that goes over the list is as fast as one that
// names each member.
template <class Visit>
constexpr void forEachRecordMember(Visit&& visit) {
    std::apply([&visit](const auto&... member) { (visit(member), ...); }, recordMembers);
}

// Whether two records are the same in every listed member: the same call to
// the page, whatever audio each keeps.
inline bool sameRecordMembers(const RecordView& a, const RecordView& b) {
    bool same = true;
    forEachRecordMember([&](const auto& member) { same = same && a.*member.of == b.*member.of; });
    return same;
}

// A member added to Record but not to the list makes the sizes differ.
static_assert(std::apply([](const auto&... member) {
                  return (sizeof(typename std::remove_cvref_t<decltype(member)>::Type) + ...);
              }, recordMembers) + sizeof(KeptAudio) == sizeof(RecordView),
              "every member of RecordView but its audio is in recordMembers");

}  // namespace quellin
