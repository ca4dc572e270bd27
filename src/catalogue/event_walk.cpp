/*
 * Builds a call record from header tags and from event lines of the form time|kind|fields. One
 * Extraction carries the state through three steps: the tags are applied first, the lines are then
 * visited from the last to the first, and finishRecord derives what is left and decides whether
 * there is a record at all. The order matters, because a line fills Time, Dir and the numbers only
 * while they are empty: a tag wins over a line, and a later line over an earlier one.
 */
#include "catalogue/event_walk.hpp"

#include <cstring>
#include <vector>

#include "calendar/local_display.hpp"
#include "calendar/persian_digits.hpp"
#include "catalogue/direction.hpp"
#include "catalogue/event_time.hpp"
#include "catalogue/kv_record.hpp"
#include "catalogue/trim.hpp"
#include "platform/byte_search.hpp"

namespace quellin {
namespace {

bool isCallerNumberType(std::string_view type) { return type.find("CID") != std::string_view::npos; }

bool isCalledNumberType(std::string_view type) {
    return type == "DTMF_Dial" || type == "DTMF_Voice_Network" || type == "PRI_Dial" || type == "PRI_DID";
}

// The fields from the third on, for parseKV.
std::vector<std::string_view> splitFields(std::string_view rest) {
    // The views point into the line and live only as long as its bytes. Empty fields are kept:
    // "a||b" gives three fields, and an empty text gives one empty field.
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t bar = rest.find('|');
        fields.push_back(rest.substr(0, bar));
        if (bar == std::string_view::npos) return fields;
        rest.remove_prefix(bar + 1);
    }
}

void applyInfoLine(std::optional<std::int64_t> time, std::string_view rest, Extraction& state) {
    Record& record = state.record;
    if (time) {
        // A time from the tags stays for display, while startTime still takes the line's time,
        // which Timestamp and the derived duration rest on.
        if (record.Time.empty()) record.Time = toFarsiNumbers(formatTime(*time));
        state.startTime = time;
    }
    const auto fields = splitFields(rest);
    const KVRecord kv = parseKV(fields);
    const std::string_view card = kv.get("Card");
    const std::string_view channel = kv.get("Channel");
    // With a channel the text reads like "S1 2 (Channel 3)". With neither channel nor card it
    // stays empty, so an Info line further up is tried as well and may replace startTime.
    if (!channel.empty()) {
        record.Channel.assign(kv.get("ServerName"));
        record.Channel.append(" ").append(card).append(" (Channel ").append(channel).append(")");
    } else {
        record.Channel.assign(card);
    }
}

void applyNumberLine(std::string_view rest, Record& record) {
    const auto fields = splitFields(rest);
    const KVRecord kv = parseKV(fields);
    const std::string_view type = kv.get("NumberType");
    const std::string_view value = kv.get("Value");
    if (value.empty()) return;
    if (isCallerNumberType(type)) {
        if (record.CallerNumber.empty()) record.CallerNumber = toFarsiNumbers(value);
    } else if (isCalledNumberType(type)) {
        if (record.CalledNumber.empty()) record.CalledNumber = toFarsiNumbers(value);
    } else {
        // Unlike the numbers, this is overwritten by each such line visited, so the one nearest
        // the file's start remains.
        record.CallType.assign(type).append(" ").append(value);
    }
}

void applyCallWindowLine(std::string_view rest, Record& record) {
    const auto fields = splitFields(rest);
    const std::string_view marker = markerForWindowColour(parseKV(fields).get("Color"));
    if (!marker.empty()) record.Dir = marker;
}

bool walkIsComplete(const Record& record) {
    // No tag sets Channel, so the walk cannot end early before an Info line has supplied it. One
    // of the two numbers is enough.
    return !record.Channel.empty() && (!record.CallerNumber.empty() || !record.CalledNumber.empty()) &&
           !record.Dir.empty();
}

// Cuts a text field at maxFieldBytes, between two characters.
void cutField(std::string& field) {
    if (field.size() <= maxFieldBytes) return;
    // field[size] is the first byte dropped. While it is a UTF-8 continuation byte the cut moves
    // back, so a character across the limit is dropped whole.
    std::size_t size = maxFieldBytes;
    while (size > 0 && (static_cast<unsigned char>(field[size]) & 0xC0) == 0x80) --size;
    field.resize(size);
}


}  // namespace

void applyHeaderTags(const HeaderTags& tags, Extraction& state) {
    Record& record = state.record;
    if (tags.date) {
        std::string date = tags.date->bytes;
        for (char& c : date)
            if (c == '\\') c = '/';
        record.Date = toFarsiNumbers(date);
    }
    if (tags.time) record.Time = toFarsiNumbers(tags.time->bytes);
    if (tags.duration) state.tagDuration = tags.durationSeconds;
    // A type tag always yields a marker, if only the "other" one, so CallWindow lines no longer
    // count after it.
    if (tags.type) record.Dir = markerForCallType(tags.type->bytes);
    if (tags.cid) record.CallerNumber = toFarsiNumbers(tags.cid->bytes);
    // Runs after the cid tag on purpose: a num without '#' replaces the caller number from cid,
    // while an empty one leaves it alone and must not reach front().
    if (tags.num && !tags.num->bytes.empty()) {
        if (tags.num->bytes.front() == '#') record.CalledNumber = toFarsiNumbers(tags.num->bytes);
        else record.CallerNumber = toFarsiNumbers(tags.num->bytes);
    }
}

// Acts on one line; true when the walk may stop. Lines without '|' cost one
// memchr and nothing is allocated for lines of kinds that are not acted on.
bool visitLine(std::string_view line, Extraction& state) {
    if (line.empty() || std::memchr(line.data(), '|', line.size()) == nullptr) return false;
    line = trimSpace(line);
    const std::size_t firstBar = line.find('|');
    const std::string_view timeField = line.substr(0, firstBar);
    std::string_view rest = line.substr(firstBar + 1);
    const std::size_t secondBar = rest.find('|');
    const std::string_view kind = rest.substr(0, secondBar);
    // Without a second bar, npos + 1 would wrap to 0 and hand the kind itself on as a field.
    rest = secondBar == std::string_view::npos ? std::string_view() : rest.substr(secondBar + 1);

    const std::optional<std::int64_t> time = readEventTime(timeField);
    // Lines of every kind count here, and the maximum is kept because the lines need not be in
    // time order.
    if (time && (!state.latestEventTime || *time > *state.latestEventTime)) state.latestEventTime = time;

    // A line of two fields gives parseKV no field, as an empty rest does.
    Record& record = state.record;
    if (kind == "Info") {
        if (record.Channel.empty()) applyInfoLine(time, rest, state);
    } else if (kind == "Number") {
        applyNumberLine(rest, record);
    } else if (kind == "CallWindow") {
        if (record.Dir.empty()) applyCallWindowLine(rest, record);
    }
    return walkIsComplete(record);
}

// Visits, from the last to the first, the lines that can act, without
// copying the text.
void walkEventLines(std::string_view text, Extraction& state) {
    const char* const begin = text.data();
    std::size_t end = text.size();
    while (end > 0) {
        // Only the text before `end` is searched, so a line already visited is not found again.
        const std::size_t mark = platform::findLastPair(text.substr(0, end), eventLineMarks);
        if (mark == std::string_view::npos) return;
        // The mark may lie anywhere in its line, so the line's bounds are sought in both
        // directions from it.
        const void* lineFeed = std::memchr(begin + mark, '\n', end - mark);
        const std::size_t lineEnd = lineFeed == nullptr ? end : static_cast<std::size_t>(static_cast<const char*>(lineFeed) - begin);
        const char* feed = platform::findLastByte(begin, mark, '\n');
        const std::size_t start = feed == nullptr ? 0 : static_cast<std::size_t>(feed - begin) + 1;
        if (visitLine(text.substr(start, lineEnd - start), state)) return;
        if (feed == nullptr) return;
        // Steps over the line feed before this line. `start` is at least 1 here, as the case
        // without a feed has returned.
        end = start - 1;
    }
}

// Completion and validity, once tags and event lines have been applied.
std::optional<Record> finishRecord(Extraction& state, std::string_view fileName) {
    Record& record = state.record;
    std::int64_t duration = state.tagDuration;
    if (state.startTime) {
        if (record.Date.empty()) record.Date = toShamsiDate(*state.startTime);
        // A non-zero tag duration wins. Otherwise a start at 09:05:07 and a latest event at
        // 09:06:10 give 63 seconds.
        if (state.tagDuration == 0 && state.latestEventTime && *state.startTime < *state.latestEventTime)
            duration = *state.latestEventTime - *state.startTime;
        record.Timestamp = *state.startTime;
    }
    // Tested before the file name is set; a direction, call type or duration alone does not make a
    // record.
    if (record.Channel.empty() && record.Date.empty() && record.Time.empty() && record.CallerNumber.empty() &&
        record.CalledNumber.empty())
        return std::nullopt;
    // A negative duration from the tag becomes 0.
    record.Duration = duration > 0 ? duration : 0;
    // Every record can be played and downloaded by its name, whichever
    // metadata it came from.
    record.Filename.assign(fileName);
    // Filename is left out: a shortened name would no longer find the file.
    for (std::string* field : {&record.Date, &record.Time, &record.Channel, &record.CallerNumber,
                               &record.CalledNumber, &record.CallType})
        cutField(*field);
    return record;
}
}  // namespace quellin
