#pragma once
// Byte ranges in two steps: the Range header's text becomes requested ranges,
// then they are resolved against the file's size.
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

namespace quellin::http {

struct RequestedRange {
    enum class Kind { FromTo, From, Suffix };
    Kind kind = Kind::FromTo;
    std::int64_t first = 0;  // FromTo, From
    std::int64_t last = 0;   // FromTo: inclusive; Suffix: the length
    bool operator==(const RequestedRange&) const = default;
};

// The ranges of "bytes=..." (unit in any case, empty list elements allowed).
// Empty for a syntax error or another unit: such a header is ignored and the
// whole file is sent. Positions too large for 64 bits saturate, so they read
// as far past the end rather than as a syntax error.
std::optional<std::vector<RequestedRange>> parseRangeHeader(std::string_view value);

struct ByteRange {
    std::int64_t offset = 0;
    std::int64_t length = 0;
    bool operator==(const ByteRange&) const = default;
};

namespace ranges {
struct WholeFile {};
struct NotSatisfiable {};
}  // namespace ranges

// More ranges than this are not a player seeking but a broken or hostile client.
inline constexpr std::size_t maxRequestedRanges = 100;

// The satisfiable ranges in request order; NotSatisfiable when none is;
// WholeFile when the ranges add up to more than the file or are too many.
using RangeResolution = std::variant<ranges::WholeFile, ranges::NotSatisfiable, std::vector<ByteRange>>;
RangeResolution resolveRanges(const std::vector<RequestedRange>& requested, std::int64_t size);

}  // namespace quellin::http
