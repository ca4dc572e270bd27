/*
 * Reads a Range header into requested ranges and fits those to a file's size. Parsing is all or
 * nothing: one malformed element discards the whole header. Resolving is lenient instead: a range
 * that lies past the end is dropped, and one that runs over the end is cut short. Each resulting
 * range therefore has at least one byte and lies inside the file, provided the requested ranges
 * came from the parser.
 */
#include "http/byte_ranges.hpp"

#include <limits>

#include "text/ascii.hpp"
#include "text/number.hpp"

namespace quellin::http {
namespace {

constexpr std::int64_t maxPosition = std::numeric_limits<std::int64_t>::max();

// One or more digits (no sign), saturating at the largest position.
std::optional<std::int64_t> readPosition(std::string_view text) {
    const auto value = parseNumber<std::uint64_t>(text, 0, maxPosition, {.clampAbove = true});
    if (!value) return std::nullopt;
    return static_cast<std::int64_t>(*value);
}

std::optional<RequestedRange> readRequestedRange(std::string_view text) {
    std::size_t dash = text.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    std::string_view before = text.substr(0, dash);
    std::string_view after = text.substr(dash + 1);
    // "-500" asks for the last 500 bytes, so the number goes into `last` as a length, not a
    // position.
    if (before.empty()) {
        auto length = readPosition(after);
        if (!length) return std::nullopt;
        return RequestedRange{RequestedRange::Kind::Suffix, 0, *length};
    }
    auto first = readPosition(before);
    if (!first) return std::nullopt;
    if (after.empty()) return RequestedRange{RequestedRange::Kind::From, *first, 0};
    auto last = readPosition(after);
    // "5-4" is a syntax error and not an empty range; resolveRanges relies on this order when it
    // computes lengths.
    if (!last || *last < *first) return std::nullopt;
    return RequestedRange{RequestedRange::Kind::FromTo, *first, *last};
}

}  // namespace

std::optional<std::vector<RequestedRange>> parseRangeHeader(std::string_view value) {
    value = trimSpacesAndTabs(value);
    std::size_t equals = value.find('=');
    // The unit is compared untrimmed, so "bytes =0-1" is refused because of the space before the
    // equals sign.
    if (equals == std::string_view::npos || !equalsIgnoringCase(value.substr(0, equals), "bytes")) {
        return std::nullopt;
    }
    std::string_view set = value.substr(equals + 1);
    std::vector<RequestedRange> requested;
    while (true) {
        std::size_t comma = set.find(',');
        // Without a further comma, substr takes the rest of the text, so the last element goes
        // through the same path.
        std::string_view element = trimSpacesAndTabs(set.substr(0, comma));
        if (!element.empty()) {
            auto wanted = readRequestedRange(element);
            if (!wanted) return std::nullopt;
            requested.push_back(*wanted);
        }
        if (comma == std::string_view::npos) break;
        set.remove_prefix(comma + 1);
    }
    // "bytes=" and "bytes=,," name no range at all and count as syntax errors.
    if (requested.empty()) return std::nullopt;
    return requested;
}

RangeResolution resolveRanges(const std::vector<RequestedRange>& requested, std::int64_t size) {
    // Counts the ranges as requested, before unsatisfiable ones are dropped: 100 are still
    // resolved, 101 give the whole file.
    if (requested.size() > maxRequestedRanges) return ranges::WholeFile{};
    std::vector<ByteRange> satisfiable;
    for (const RequestedRange& wanted : requested) {
        switch (wanted.kind) {
            case RequestedRange::Kind::Suffix:
                // Leaves the switch without adding anything, so "-0", or a suffix of an empty
                // file, can end as NotSatisfiable.
                if (wanted.last == 0 || size == 0) break;
                if (wanted.last >= size) {
                    satisfiable.push_back({0, size});
                } else {
                    satisfiable.push_back({size - wanted.last, wanted.last});
                }
                break;
            case RequestedRange::Kind::From:
                if (wanted.first < size) satisfiable.push_back({wanted.first, size - wanted.first});
                break;
            case RequestedRange::Kind::FromTo:
                if (wanted.first < size) {
                    // For size 1000, "900-2000" ends at 999 and gives offset 900 and length 100.
                    std::int64_t last = wanted.last < size ? wanted.last : size - 1;
                    satisfiable.push_back({wanted.first, last - wanted.first + 1});
                }
                break;
        }
    }
    if (satisfiable.empty()) return ranges::NotSatisfiable{};
    // Overlapping or repeated ranges that add up to more than the file cost
    // more than the file itself: send it once instead.
    std::int64_t total = 0;
    for (const ByteRange& range : satisfiable) {
        // Subtracting keeps the sum from overflowing, as `total` never exceeds `size`. With size
        // 1000, "0-599,500-999" leaves 400 after the first range, and the second needs 500.
        if (range.length > size - total) return ranges::WholeFile{};
        total += range.length;
    }
    return satisfiable;
}

}  // namespace quellin::http
