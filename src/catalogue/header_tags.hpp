#pragma once
// The six header tags, found in one pass over a recording's bytes.
#include <optional>
#include <string_view>

namespace quellin {

// Each value views the bytes of the tag's first match, as they stand in the
// text. The five expression tags match like these RE2 expressions over the
// whole text (leftmost match, greedy, \s = [\t\n\f\r ], \d = [0-9], bytes
// that are not UTF-8 read as U+FFFD):
//   -Date\s*:\s*([^\s-]+)     -Time\s*:\s*([^\s-]+)
//   -Duration\s*:\s*(\d+)\s*s -Type\s*:\s*([A-Za-z_]+)     -CID\s*:\s*(\d+)
// Num is the first "-Num : " followed by the bytes up to the first one
// outside 0x20..0x7E, trimmed (possibly empty).
struct HeaderTags {
    std::optional<std::string_view> date;
    std::optional<std::string_view> time;
    std::optional<std::string_view> duration;
    std::optional<std::string_view> type;
    std::optional<std::string_view> cid;
    std::optional<std::string_view> num;
};

HeaderTags findHeaderTags(std::string_view text);

}  // namespace quellin
