#include "catalogue/header_tags.hpp"

#include <limits>

#include "platform/byte_pairs.hpp"

// A purpose-built matcher instead of a regular-expression engine: every match
// begins with '-' followed by the tag's first letter, so a vectorised search
// for those two bytes visits each candidate start in order, and the first
// success of each tag is its leftmost match. The expressions need no
// backtracking: "\s*" is followed by ':' or by a class without white space,
// and each capture class is followed by something outside it, so greedy runs
// decide every match. That also lets a match run on byte by byte from one
// piece of the file into the next.
//
// Matching bytes instead of characters gives the same spans: white space,
// '-', ':', digits and letters are ASCII, and no byte of a multi-byte
// character or of an invalid sequence is ASCII, so such bytes fall only into
// the negated class [^\s-], as their characters (or U+FFFD) would.
namespace quellin {
namespace {

using Tag = HeaderTagScanner::Tag;
using Stage = HeaderTagScanner::Stage;

constexpr bool isSpace(unsigned char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }
constexpr bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
constexpr bool isWordChar(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

constexpr std::string_view nameOf(Tag tag) {
    switch (tag) {
        case Tag::Date: return "Date";
        case Tag::Time: return "Time";
        case Tag::Duration: return "Duration";
        case Tag::Type: return "Type";
        case Tag::Cid: return "CID";
        case Tag::Num: return "Num : ";
    }
    return "";
}

constexpr bool inValueClass(Tag tag, unsigned char c) {
    switch (tag) {
        case Tag::Date:
        case Tag::Time: return !isSpace(c) && c != '-';
        case Tag::Type: return isWordChar(c);
        case Tag::Cid:
        case Tag::Duration: return isDigit(c);
        case Tag::Num: return c >= 0x20 && c <= 0x7E;
    }
    return false;
}

const platform::BytePairSet tagStarts{{{{'-', '-', {'D', 'T', 'C', 'N'}}}}, 1};

std::optional<TagCapture>& slotOf(HeaderTags& tags, Tag tag) {
    switch (tag) {
        case Tag::Date: return tags.date;
        case Tag::Time: return tags.time;
        case Tag::Duration: return tags.duration;
        case Tag::Type: return tags.type;
        case Tag::Cid: return tags.cid;
        case Tag::Num: break;
    }
    return tags.num;
}

}  // namespace

void HeaderTagScanner::decide(Match& match, bool matched) {
    if (!matched) return;
    std::optional<TagCapture>& slot = slotOf(tags_, match.tag);
    if (slot) return;
    if (match.tag == Tag::Num) {
        match.capture.length = match.trimmedLength;
        if (match.capture.bytes.size() > match.trimmedLength) match.capture.bytes.resize(match.trimmedLength);
    }
    if (match.tag == Tag::Duration) tags_.durationSeconds = match.tooLarge ? 0 : match.seconds;
    slot = std::move(match.capture);
}

// Takes one byte at the match's place.
HeaderTagScanner::Step HeaderTagScanner::step(Match& match, unsigned char byte) {
    switch (match.stage) {
        case Stage::Name: {
            const std::string_view name = nameOf(match.tag);
            if (byte != static_cast<unsigned char>(name[match.nameAt])) return decide(match, false), Step::Done;
            if (++match.nameAt < name.size()) return Step::Continue;
            match.stage = match.tag == Tag::Num ? Stage::Value : Stage::SpaceBeforeColon;
            return Step::Continue;
        }
        case Stage::SpaceBeforeColon:
            if (isSpace(byte)) return Step::Continue;
            if (byte != ':') return decide(match, false), Step::Done;
            match.stage = Stage::SpaceAfterColon;
            return Step::Continue;
        case Stage::SpaceAfterColon:
            if (isSpace(byte)) return Step::Continue;
            match.stage = Stage::Value;
            [[fallthrough]];
        case Stage::Value:
            if (inValueClass(match.tag, byte)) {
                if (match.tag == Tag::Num && match.capture.length == 0 && byte == ' ') return Step::Continue;
                if (match.capture.length == 0) match.capture.offset = offset_ + position_;
                if (match.capture.bytes.size() < keptTagBytes) match.capture.bytes += static_cast<char>(byte);
                ++match.capture.length;
                if (byte != ' ') match.trimmedLength = match.capture.length;
                // The digits come one byte at a time, possibly across pieces
                // of the file, so they are summed here instead of parsed
                // whole (parseNumber) afterwards.
                if (match.tag == Tag::Duration && !match.tooLarge) {
                    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max();
                    const int digit = byte - '0';
                    if (match.seconds > (limit - digit) / 10) match.tooLarge = true;
                    else match.seconds = match.seconds * 10 + digit;
                }
                return Step::Continue;
            }
            if (match.tag == Tag::Num) return decide(match, true), Step::Done;
            if (match.capture.length == 0) return decide(match, false), Step::Done;
            if (match.tag != Tag::Duration) return decide(match, true), Step::Done;
            match.stage = Stage::SpaceBeforeS;
            [[fallthrough]];
        case Stage::SpaceBeforeS:
            if (byte == 's') return decide(match, true), Step::Done;
            if (isSpace(byte)) return Step::Continue;
            return decide(match, false), Step::Done;
    }
    return Step::Done;
}

// Runs a match over the piece from `at`; true when it was decided.
bool HeaderTagScanner::run(Match& match, std::string_view piece, std::size_t at) {
    for (position_ = at; position_ < piece.size(); ++position_)
        if (step(match, static_cast<unsigned char>(piece[position_])) == Step::Done) return true;
    return false;
}

void HeaderTagScanner::startAt(char letter, std::string_view piece, std::size_t at) {
    Tag candidates[2];
    std::size_t count = 0;
    switch (letter) {
        case 'D': candidates[count++] = Tag::Date; candidates[count++] = Tag::Duration; break;
        case 'T': candidates[count++] = Tag::Time; candidates[count++] = Tag::Type; break;
        case 'C': candidates[count++] = Tag::Cid; break;
        case 'N': candidates[count++] = Tag::Num; break;
        default: return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const Tag tag = candidates[i];
        if (slotOf(tags_, tag) || isOpen(tag)) continue;
        Match match;
        match.tag = tag;
        if (!run(match, piece, at) && openCount_ < open_.size()) open_[openCount_++] = std::move(match);
    }
}

bool HeaderTagScanner::isOpen(Tag tag) const {
    for (std::size_t i = 0; i < openCount_; ++i)
        if (open_[i].tag == tag) return true;
    return false;
}

void HeaderTagScanner::feed(std::string_view piece) {
    if (piece.empty()) return;
    // Matches that the last piece left open go on first.
    for (std::size_t i = 0; i < openCount_;) {
        if (run(open_[i], piece, 0)) {
            open_[i] = std::move(open_[--openCount_]);
        } else {
            ++i;
        }
    }
    if (pieceEndedWithHyphen_ && !complete()) startAt(piece.front(), piece, 0);
    for (std::size_t from = 0; from < piece.size() && !complete();) {
        const std::size_t hit = platform::findFirstPair(piece.substr(from), tagStarts);
        if (hit == std::string_view::npos) break;
        const std::size_t letter = from + hit + 1;
        startAt(piece[letter], piece, letter);
        from = letter;
    }
    pieceEndedWithHyphen_ = piece.back() == '-';
    offset_ += piece.size();
}

void HeaderTagScanner::finish() {
    for (std::size_t i = 0; i < openCount_; ++i) {
        Match& match = open_[i];
        const bool matched = match.stage == Stage::Value &&
                             (match.tag == Tag::Num || (match.tag != Tag::Duration && match.capture.length > 0));
        decide(match, matched);
    }
    openCount_ = 0;
}

HeaderTags findHeaderTags(std::string_view text) {
    HeaderTagScanner scanner;
    scanner.feed(text);
    scanner.finish();
    return scanner.tags();
}

}  // namespace quellin
