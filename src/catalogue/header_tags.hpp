#pragma once
// The six header tags, found in one pass over a recording's bytes, which may
// arrive in pieces (a file read in chunks): a tag split across two pieces is
// found as if the bytes were one text.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quellin {

// No real date, number or call type comes near this; a tag value of many
// megabytes is cut here instead of becoming a field of that size. (Kept
// bytes go a little past the cut so that a character the cut splits can
// still be told apart from a broken one.)
inline constexpr std::size_t maxFieldBytes = 1024;
inline constexpr std::size_t keptTagBytes = maxFieldBytes + 4;

struct TagCapture {
    std::uint64_t offset = 0;  // where the value starts in the file
    std::uint64_t length = 0;  // its whole length
    std::string bytes;         // its first bytes, at most keptTagBytes

    bool operator==(const TagCapture&) const = default;
};

// Each value is the tag's first match. The five expression tags match like
// these RE2 expressions over the whole text (leftmost match, greedy,
// \s = [\t\n\f\r ], \d = [0-9], bytes that are not UTF-8 read as U+FFFD):
//   -Date\s*:\s*([^\s-]+)     -Time\s*:\s*([^\s-]+)
//   -Duration\s*:\s*(\d+)\s*s -Type\s*:\s*([A-Za-z_]+)     -CID\s*:\s*(\d+)
// Num is the first "-Num : " followed by the bytes up to the first one
// outside 0x20..0x7E, trimmed (possibly empty).
struct HeaderTags {
    std::optional<TagCapture> date;
    std::optional<TagCapture> time;
    std::optional<TagCapture> duration;
    std::optional<TagCapture> type;
    std::optional<TagCapture> cid;
    std::optional<TagCapture> num;
    // The Duration digits as seconds; 0 when they do not fit 64 bits.
    std::int64_t durationSeconds = 0;

    bool complete() const { return date && time && duration && type && cid && num; }
};

class HeaderTagScanner {
public:
    // The next bytes of the file, in order.
    void feed(std::string_view piece);
    // The end of the file: decides a match that was still open.
    void finish();
    bool complete() const { return tags_.complete(); }
    const HeaderTags& tags() const { return tags_; }

    enum class Tag : std::uint8_t { Date, Time, Duration, Type, Cid, Num };
    enum class Stage : std::uint8_t { Name, SpaceBeforeColon, SpaceAfterColon, Value, SpaceBeforeS };
    struct Match {
        Tag tag{};
        Stage stage{};
        std::uint8_t nameAt = 0;  // bytes of the name matched so far
        TagCapture capture;
        std::uint64_t trimmedLength = 0;  // Num: length up to its last non-space byte
        std::int64_t seconds = 0;
        bool tooLarge = false;
    };

private:
    enum class Step { Continue, Done };
    Step step(Match& match, unsigned char byte);
    void decide(Match& match, bool matched);
    void startAt(char letter, std::string_view piece, std::size_t at);
    bool run(Match& match, std::string_view piece, std::size_t at);
    bool isOpen(Tag tag) const;

    HeaderTags tags_;
    std::array<Match, 3> open_{};  // matches not yet decided
    std::size_t openCount_ = 0;
    std::uint64_t offset_ = 0;     // of the current piece in the file
    std::size_t position_ = 0;     // in the current piece, of the byte being matched
    bool pieceEndedWithHyphen_ = false;
};

// The tags of a whole text in memory.
HeaderTags findHeaderTags(std::string_view text);

}  // namespace quellin
