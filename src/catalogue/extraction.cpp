#include "catalogue/extraction.hpp"

#include <cstdint>
#include <cstring>
#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "calendar/local_display.hpp"
#include "calendar/persian_digits.hpp"
#include "catalogue/direction.hpp"
#include "catalogue/event_time.hpp"
#include "catalogue/header_tags.hpp"
#include "catalogue/kv_record.hpp"
#include "catalogue/trim.hpp"
#include "platform/byte_pairs.hpp"
#include "platform/byte_search.hpp"
#include "platform/file_size.hpp"
#include "platform/file_reader.hpp"

namespace quellin {
namespace {

// Record plus the working values the walk and the completion need.
struct Extraction {
    Record record;
    std::optional<std::int64_t> startTime;
    std::int64_t tagDuration = 0;
    // Absent until a line gives a valid time. (Starting from 0 instead would
    // turn a call before 1970 into one lasting decades: 0 minus its start.)
    std::optional<std::int64_t> latestEventTime;
};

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
    if (tags.type) record.Dir = markerForCallType(tags.type->bytes);
    if (tags.cid) record.CallerNumber = toFarsiNumbers(tags.cid->bytes);
    if (tags.num && !tags.num->bytes.empty()) {
        if (tags.num->bytes.front() == '#') record.CalledNumber = toFarsiNumbers(tags.num->bytes);
        else record.CallerNumber = toFarsiNumbers(tags.num->bytes);
    }
}

bool isCallerNumberType(std::string_view type) { return type.find("CID") != std::string_view::npos; }

bool isCalledNumberType(std::string_view type) {
    return type == "DTMF_Dial" || type == "DTMF_Voice_Network" || type == "PRI_Dial" || type == "PRI_DID";
}

// The fields from the third on, for parseKV.
std::vector<std::string_view> splitFields(std::string_view rest) {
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
        if (record.Time.empty()) record.Time = toFarsiNumbers(formatTime(*time));
        state.startTime = time;
    }
    const auto fields = splitFields(rest);
    const KVRecord kv = parseKV(fields);
    const std::string_view card = kv.get("Card");
    const std::string_view channel = kv.get("Channel");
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
        record.CallType.assign(type).append(" ").append(value);
    }
}

void applyCallWindowLine(std::string_view rest, Record& record) {
    const auto fields = splitFields(rest);
    const std::string_view marker = markerForWindowColour(parseKV(fields).get("Color"));
    if (!marker.empty()) record.Dir = marker;
}

bool walkIsComplete(const Record& record) {
    return !record.Channel.empty() && (!record.CallerNumber.empty() || !record.CalledNumber.empty()) &&
           !record.Dir.empty();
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
    rest = secondBar == std::string_view::npos ? std::string_view() : rest.substr(secondBar + 1);

    const std::optional<std::int64_t> time = readEventTime(timeField);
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

// Bytes that every line the walk acts on holds: the kind's first letter after
// a '|' ("|Info", "|Number", "|CallWindow"), or the end of a valid time's
// year ("2024/"). Lines without either change nothing, so the walk skips
// them without looking at them; in random bytes that is nearly every line.
const platform::BytePairSet eventLineMarks{{{{'|', '|', {'I', 'N', 'C', 'C'}}, {'0', '9', {'/', '/', '/', '/'}}}}, 2};

// Visits, from the last to the first, the lines that can act, without
// copying the text.
void walkEventLines(std::string_view text, Extraction& state) {
    const char* const begin = text.data();
    std::size_t end = text.size();
    while (end > 0) {
        const std::size_t mark = platform::findLastPair(text.substr(0, end), eventLineMarks);
        if (mark == std::string_view::npos) return;
        const void* lineFeed = std::memchr(begin + mark, '\n', end - mark);
        const std::size_t lineEnd = lineFeed == nullptr ? end : static_cast<std::size_t>(static_cast<const char*>(lineFeed) - begin);
        const char* feed = platform::findLastByte(begin, mark, '\n');
        const std::size_t start = feed == nullptr ? 0 : static_cast<std::size_t>(feed - begin) + 1;
        if (visitLine(text.substr(start, lineEnd - start), state)) return;
        if (feed == nullptr) return;
        end = start - 1;
    }
}

// Cuts a text field at maxFieldBytes, between two characters.
void cutField(std::string& field) {
    if (field.size() <= maxFieldBytes) return;
    std::size_t size = maxFieldBytes;
    while (size > 0 && (static_cast<unsigned char>(field[size]) & 0xC0) == 0x80) --size;
    field.resize(size);
}

// Completion and validity, once tags and event lines have been applied.
std::optional<Record> finishRecord(Extraction& state, std::string_view fileName) {
    Record& record = state.record;
    std::int64_t duration = state.tagDuration;
    if (state.startTime) {
        if (record.Date.empty()) record.Date = toShamsiDate(*state.startTime);
        if (state.tagDuration == 0 && state.latestEventTime && *state.startTime < *state.latestEventTime)
            duration = *state.latestEventTime - *state.startTime;
        record.Timestamp = *state.startTime;
    }
    if (record.Channel.empty() && record.Date.empty() && record.Time.empty() && record.CallerNumber.empty() &&
        record.CalledNumber.empty())
        return std::nullopt;
    record.Duration = duration > 0 ? duration : 0;
    // Every record can be played and downloaded by its name, whichever
    // metadata it came from.
    record.Filename.assign(fileName);
    for (std::string* field : {&record.Date, &record.Time, &record.Channel, &record.CallerNumber,
                               &record.CalledNumber, &record.CallType})
        cutField(*field);
    return record;
}

// Files are read in pieces of this size (it fits the processor's cache), so
// memory stays bounded whatever a file's size.
constexpr std::size_t chunkBytes = 256 * 1024;
// An event line up to this long is read whole; a longer one is condensed
// (below) while it is read.
constexpr std::uint64_t wholeLineBytes = 1024 * 1024;
// A pipe cannot be read backwards: what it gives is held, up to this much.
constexpr std::size_t pipeBytes = 64 * 1024 * 1024;

std::unexpected<Error> shrank(std::string_view fileName) {
    return fail("read " + std::string(fileName) + ": file shrank while it was read");
}

// What an over-long event line says, in a few bytes: its time field when that
// is short enough to be a time at all, its kind when short enough to be one
// the walk knows, and the last value of each key the walk reads, cut and
// cleaned as parseKV would. Visiting the result acts exactly as visiting the
// line would, except for a valid time spread over more than timeFieldBytes
// of white space or fraction digits.
class LineCondenser {
public:
    void add(std::string_view piece) {
        for (const char byte : piece) take(byte);
    }
    std::string finish() {
        endField();
        std::string line = timeTooLong_ ? std::string("-") : time_;
        line += '|';
        line += kindTooLong_ ? std::string("-") : kind_;
        for (const auto& [key, value] : values_) {
            if (value.empty() && key.empty()) continue;
            line.append("|").append(key).append(":").append(value);
        }
        return line;
    }

private:
    static constexpr std::size_t timeFieldBytes = 256;
    static constexpr std::size_t kindBytes = 16;
    enum class Part { Time, Kind, Key, Value, Skip };

    static bool isReadKey(std::string_view key) {
        return key == "Card" || key == "Channel" || key == "ServerName" || key == "NumberType" || key == "Value" ||
               key == "Color";
    }

    void take(char byte) {
        if (byte == '|') {
            endField();
            return;
        }
        switch (part_) {
            case Part::Time:
                if (time_.size() < timeFieldBytes) time_ += byte;
                else timeTooLong_ = true;
                break;
            case Part::Kind:
                if (kind_.size() < kindBytes) kind_ += byte;
                else kindTooLong_ = true;
                break;
            case Part::Key:
                if (byte == ':') {
                    part_ = isReadKey(key_) ? Part::Value : Part::Skip;
                    value_.clear();
                    more_ = false;
                } else if (key_.size() < kindBytes) {
                    key_ += byte;
                } else {
                    part_ = Part::Skip;  // too long for a key the walk reads
                }
                break;
            case Part::Value:
                if (byte < 32 || byte > 126 || (byte == ' ' && value_.empty())) break;
                if (value_.size() < maxValueBytes) value_ += byte;
                else if (byte != ' ') more_ = true;
                break;
            case Part::Skip:
                break;
        }
    }
    void endField() {
        if (part_ == Part::Value) {
            // A printable byte past the cut keeps parseKV from trimming the cut value.
            values_[key_] = value_ + (more_ ? "x" : "");
        }
        part_ = part_ == Part::Time ? Part::Kind : Part::Key;
        key_.clear();
    }

    Part part_ = Part::Time;
    std::string time_, kind_, key_, value_;
    bool timeTooLong_ = false, kindTooLong_ = false, more_ = false;
    std::map<std::string, std::string> values_;
};

// The walk over a file read in pieces, from its end: a window of the file's
// bytes is searched for the marks of lines that can act; the lines found are
// visited as the walk over a whole text visits them.
class ChunkedWalk {
public:
    ChunkedWalk(platform::FileReader& file, std::string_view fileName, std::uint64_t length, std::string& window,
                std::uint64_t windowStart)
        : file_(file), fileName_(fileName), length_(length), window_(window), windowStart_(windowStart) {}

    Result<void> run(Extraction& state) {
        std::uint64_t bound = length_;      // lines from here on have been visited
        std::uint64_t searchEnd = length_;  // marks ending before this are still to find
        while (searchEnd > 0) {
            if (!(windowStart_ < searchEnd && searchEnd <= windowEnd() &&
                  (searchEnd - windowStart_ >= 2 || windowStart_ == 0))) {
                const std::uint64_t from = searchEnd > chunkBytes ? searchEnd - chunkBytes : 0;
                if (auto loaded = load(from, searchEnd); !loaded) return loaded;
            }
            const std::string_view text = std::string_view(window_).substr(0, searchEnd - windowStart_);
            const std::size_t mark = platform::findLastPair(text, eventLineMarks);
            if (mark == std::string_view::npos) {
                if (windowStart_ == 0) return {};
                searchEnd = windowStart_ + 1;  // a mark may straddle the window's start
                continue;
            }
            auto lineEnd = findLineEnd(windowStart_ + mark, bound);
            if (!lineEnd) return std::unexpected(lineEnd.error());
            auto lineStart = findLineStart(windowStart_ + mark);
            if (!lineStart) return std::unexpected(lineStart.error());
            auto stop = visitRange(*lineStart, *lineEnd, state);
            if (!stop) return std::unexpected(stop.error());
            if (*stop || *lineStart == 0) return {};
            bound = searchEnd = *lineStart - 1;
        }
        return {};
    }

private:
    std::uint64_t windowEnd() const { return windowStart_ + window_.size(); }

    Result<void> load(std::uint64_t from, std::uint64_t to) {
        window_.resize(static_cast<std::size_t>(to - from));
        auto got = file_.readAt(from, window_);
        if (!got) return std::unexpected(got.error());
        if (*got != window_.size()) return shrank(fileName_);
        windowStart_ = from;
        return {};
    }

    // Reads [from, to) into `into`, which must be that long.
    Result<void> readRange(std::uint64_t from, std::string& into) {
        auto got = file_.readAt(from, into);
        if (!got) return std::unexpected(got.error());
        if (*got != into.size()) return shrank(fileName_);
        return {};
    }

    // The first line feed at or after `at`, before `bound`; else bound.
    Result<std::uint64_t> findLineEnd(std::uint64_t at, std::uint64_t bound) {
        const std::uint64_t inWindow = std::min(windowEnd(), bound);
        const std::string_view text = std::string_view(window_).substr(at - windowStart_, inWindow - at);
        if (const std::size_t feed = text.find('\n'); feed != std::string_view::npos) return at + feed;
        for (std::uint64_t from = inWindow; from < bound;) {
            scratch_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(chunkBytes, bound - from)));
            if (auto read = readRange(from, scratch_); !read) return std::unexpected(read.error());
            if (const std::size_t feed = scratch_.find('\n'); feed != std::string::npos) return from + feed;
            from += scratch_.size();
        }
        return bound;
    }

    // Just after the last line feed before `at`; else the file's start.
    Result<std::uint64_t> findLineStart(std::uint64_t at) {
        const std::string_view text = std::string_view(window_).substr(0, at - windowStart_);
        if (const std::size_t feed = text.rfind('\n'); feed != std::string_view::npos) return windowStart_ + feed + 1;
        for (std::uint64_t to = windowStart_; to > 0;) {
            const std::uint64_t from = to > chunkBytes ? to - chunkBytes : 0;
            scratch_.resize(static_cast<std::size_t>(to - from));
            if (auto read = readRange(from, scratch_); !read) return std::unexpected(read.error());
            if (const std::size_t feed = scratch_.rfind('\n'); feed != std::string::npos) return from + feed + 1;
            to = from;
        }
        return std::uint64_t{0};
    }

    // Visits the line [start, end); true when the walk may stop.
    Result<bool> visitRange(std::uint64_t start, std::uint64_t end, Extraction& state) {
        if (start >= windowStart_ && end <= windowEnd())
            return visitLine(std::string_view(window_).substr(start - windowStart_, end - start), state);
        if (end - start <= wholeLineBytes) {
            scratch_.resize(static_cast<std::size_t>(end - start));
            if (auto read = readRange(start, scratch_); !read) return std::unexpected(read.error());
            return visitLine(scratch_, state);
        }
        LineCondenser condenser;
        for (std::uint64_t from = start; from < end;) {
            scratch_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(chunkBytes, end - from)));
            if (auto read = readRange(from, scratch_); !read) return std::unexpected(read.error());
            condenser.add(scratch_);
            from += scratch_.size();
        }
        return visitLine(condenser.finish(), state);
    }

    platform::FileReader& file_;
    std::string_view fileName_;
    std::uint64_t length_;
    std::string& window_;
    std::uint64_t windowStart_;
    std::string scratch_;
};

// Tags from a front-to-back pass, then the walk from the back.
Result<std::optional<Record>> recordFromFile(platform::FileReader& file, std::string_view fileName) {
    Extraction state;
    HeaderTagScanner scanner;
    std::string window(chunkBytes, '\0');
    std::uint64_t length = 0;
    std::size_t lastPiece = 0;
    for (;;) {
        window.resize(chunkBytes);
        auto got = file.read(window);
        if (!got) return std::unexpected(got.error());
        if (*got == 0) break;
        lastPiece = *got;
        length += *got;
        scanner.feed(std::string_view(window).substr(0, *got));
        if (scanner.complete()) break;
    }
    scanner.finish();
    applyHeaderTags(scanner.tags(), state);

    // After a pass to the end the window holds the file's last piece.
    std::uint64_t windowStart = length - lastPiece;
    window.resize(lastPiece);
    if (scanner.complete()) {
        length = std::max(length, file.size());
        windowStart = length;
        window.clear();
    }
    if (auto walked = ChunkedWalk(file, fileName, length, window, windowStart).run(state); !walked)
        return std::unexpected(walked.error());
    return finishRecord(state, fileName);
}

// A pipe, read from the start only: held whole, within pipeBytes.
Result<std::optional<Record>> recordFromStream(platform::FileReader& file, std::string_view fileName) {
    std::string text;
    std::string piece(chunkBytes, '\0');
    for (;;) {
        auto got = file.read(piece);
        if (!got) return std::unexpected(got.error());
        if (*got == 0) break;
        if (text.size() + *got > pipeBytes) return fail("read " + std::string(fileName) + ": too long for a pipe");
        text.append(piece, 0, *got);
    }
    Extraction state;
    applyHeaderTags(findHeaderTags(text), state);
    walkEventLines(text, state);
    return finishRecord(state, fileName);
}

}  // namespace

std::optional<Record> recordFromText(std::string_view text, std::string_view fileName) {
    Extraction state;
    applyHeaderTags(findHeaderTags(text), state);
    walkEventLines(text, state);
    return finishRecord(state, fileName);
}

Result<Record> extractDataFromFile(const std::string& fileName) {
    auto file = platform::FileReader::open(fileName);
    if (!file) return std::unexpected(wrap("failed to read file", file.error()));
    auto record = file->seekable() ? recordFromFile(*file, fileName) : recordFromStream(*file, fileName);
    if (!record) return std::unexpected(wrap("failed to read file", record.error()));
    if (!*record) return fail("no valid metadata found");
    if (const auto size = platform::fileSize(fileName)) (*record)->Size = *size;
    return std::move(**record);
}

}  // namespace quellin
