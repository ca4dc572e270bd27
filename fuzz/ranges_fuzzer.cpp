// The Range and conditional header fields of a file request, planned against
// a file's size and modification time. Input: a first line
// "SIZE MTIME METHOD", then header lines "Name: value". Whatever the fields
// say, every byte segment lies inside the file, the framing describes exactly
// the segments that follow it, and the lengths add up.
#include <charconv>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_checks.hpp"
#include "http/byte_ranges.hpp"
#include "http/file_response.hpp"
#include "http/http_date.hpp"
#include "http/response_writer.hpp"
#include "text/ascii.hpp"

namespace {

namespace http = quellin::http;
// Handed to planFileResponse and expected again in the part heads by checkPlan, so both sides must
// use this one value.
constexpr std::string_view boundary = "b0undary";

// Reads the leading digits, with an optional minus sign, and stops at the first other character:
// "12abc" gives 12. Text without a number, or with one too large for 64 bits, leaves the value at
// 0.
std::int64_t readInteger(std::string_view text) {
    std::int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

struct Input {
    http::FileRequest request;
    http::FileFacts file;
};

// Turns the input text into a request and file facts without refusing anything, so that odd inputs
// still reach the planner. The first line is read as "SIZE MTIME METHOD" even if it looks like a
// header.
Input readInput(std::string_view text) {
    Input input;
    input.file.contentType = "audio/wav";
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (lineNumber++ == 0) {
            std::size_t space = line.find(' ');
            std::int64_t size = readInteger(line.substr(0, space));
            // Folds negative sizes onto valid ones: -1 becomes 0 and -5 becomes 4. Adding 1 before
            // negating keeps the smallest 64-bit value from overflowing; it becomes the largest.
            input.file.size = size < 0 ? -(size + 1) : size;
            std::string_view rest = space == std::string_view::npos ? "" : line.substr(space + 1);
            std::size_t second = rest.find(' ');
            input.file.modifiedSeconds = readInteger(rest.substr(0, second));
            // With "100 50 HEAD" rest is "50 HEAD" and the method "HEAD". A line with no second
            // space means GET, and text other than GET or HEAD, even an empty one, becomes Other.
            std::string_view method = second == std::string_view::npos ? "GET" : rest.substr(second + 1);
            input.request.method = method == "GET" || method == "HEAD" ? http::MethodKind::GetOrHead
                                                                       : http::MethodKind::Other;
            continue;
        }
        std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view name = line.substr(0, colon);
        // The value keeps the space after the colon and any trailing "\r". When a name is
        // repeated, the last line wins.
        std::string_view value = line.substr(colon + 1);
        if (quellin::equalsIgnoringCase(name, "Range")) input.request.range = value;
        else if (quellin::equalsIgnoringCase(name, "If-Range")) input.request.ifRange = value;
        else if (quellin::equalsIgnoringCase(name, "If-Match")) input.request.conditions.ifMatch = value;
        else if (quellin::equalsIgnoringCase(name, "If-None-Match")) input.request.conditions.ifNoneMatch = value;
        else if (quellin::equalsIgnoringCase(name, "If-Modified-Since")) input.request.conditions.ifModifiedSince = value;
        else if (quellin::equalsIgnoringCase(name, "If-Unmodified-Since"))
            input.request.conditions.ifUnmodifiedSince = value;
    }
    return input;
}

// The last position is inclusive, hence the minus one: offset 0 and length 100 of a 500-byte file
// give "bytes 0-99/500". The length must be above zero, which checkSegment has established for the
// plan's segments.
std::string contentRange(const http::FileSegment& segment, std::int64_t size) {
    return "bytes " + std::to_string(segment.offset) + "-" + std::to_string(segment.offset + segment.length - 1) + "/" +
           std::to_string(size);
}

void checkSegment(const http::FileSegment& segment, std::int64_t size, const std::string& detail) {
    FUZZ_CHECK(segment.offset >= 0 && segment.length > 0, detail);
    // Written as a subtraction because offset + length could overflow for sizes near the 64-bit
    // limit. The test of the offset comes first, so the difference is positive.
    FUZZ_CHECK(segment.offset < size && segment.length <= size - segment.offset, detail);
}

void checkPlan(const Input& input, const http::Response& response, const std::string& detail) {
    static const std::set<int> statuses = {200, 206, 304, 412, 416};
    FUZZ_CHECK(statuses.contains(response.status), detail);
    const std::int64_t size = input.file.size;
    const std::string* rangeHeader = response.find("Content-Range");

    std::int64_t segmentBytes = 0;
    std::vector<http::FileSegment> segments;
    // Only file segments are collected and summed; the text pieces, such as part heads, do not
    // count against the file's size.
    for (const http::BodyPiece& piece : response.body) {
        if (const auto* segment = std::get_if<http::FileSegment>(&piece)) {
            checkSegment(*segment, size, detail);
            segments.push_back(*segment);
            segmentBytes += segment->length;
        }
    }
    // No client makes us send more of the file than the file.
    FUZZ_CHECK(segmentBytes <= size, detail);

    switch (response.status) {
        case 200:
            FUZZ_CHECK(rangeHeader == nullptr, detail);
            // An empty file has no segment at all, since a segment of length 0 would fail
            // checkSegment. Any other file is one segment from 0 to its end.
            FUZZ_CHECK(size == 0 ? response.body.empty() : segments.size() == 1 && segments[0].offset == 0 &&
                                                                segments[0].length == size,
                       detail);
            break;
        case 206:
            FUZZ_CHECK(input.request.range && input.request.method == http::MethodKind::GetOrHead, detail);
            // A single range names its position in the response's own Content-Range. Several
            // ranges name it in the head of each part, and the response then carries no such
            // field.
            if (segments.size() == 1 && response.body.size() == 1) {
                FUZZ_CHECK(rangeHeader && *rangeHeader == contentRange(segments[0], size), detail);
            } else {
                // --boundary part heads, each naming the segment after it, then the closing line.
                FUZZ_CHECK(rangeHeader == nullptr && segments.size() >= 2, detail);
                // One head and one segment per range plus the closing line: two ranges make five
                // pieces, with heads at 0 and 2 and the closing line at 4.
                FUZZ_CHECK(response.body.size() == 2 * segments.size() + 1, detail);
                for (std::size_t i = 0; i < segments.size(); ++i) {
                    const auto* head = std::get_if<std::string>(&response.body[2 * i]);
                    FUZZ_CHECK(head != nullptr, detail);
                    // From the second part on, the delimiter starts with its own line break,
                    // because the file bytes before it end without one.
                    std::string opening = (i == 0 ? "--" : "\r\n--") + std::string(boundary) + "\r\n";
                    FUZZ_CHECK(head->starts_with(opening), detail);
                    FUZZ_CHECK(head->ends_with("Content-Range: " + contentRange(segments[i], size) + "\r\n\r\n"),
                               detail);
                }
                const auto* closing = std::get_if<std::string>(&response.body.back());
                FUZZ_CHECK(closing && *closing == "\r\n--" + std::string(boundary) + "--\r\n", detail);
            }
            break;
        case 416:
            FUZZ_CHECK(segments.empty() && rangeHeader && *rangeHeader == "bytes */" + std::to_string(size), detail);
            break;
        case 304:
            FUZZ_CHECK(response.body.empty() && input.request.method == http::MethodKind::GetOrHead, detail);
            break;
        default:
            // Given the set of statuses checked at the top, only 412 arrives here.
            FUZZ_CHECK(segments.empty(), detail);
    }

    // The head announces exactly the body that follows it.
    std::string head = http::serializeHead(response, "Thu, 01 Jan 1970 00:00:00 GMT");
    std::size_t lengthAt = head.find("\r\nContent-Length: ");
    if (http::statusHasNoBody(response.status)) {
        FUZZ_CHECK(lengthAt == std::string::npos, detail);
    } else {
        FUZZ_CHECK(lengthAt != std::string::npos, detail);
        // 18 is the length of "\r\nContent-Length: " (2 + 14 + 2). The search text includes the
        // line break so that it matches only at the start of a field, and readInteger stops at the
        // "\r" after the number.
        std::int64_t announced = readInteger(std::string_view(head).substr(lengthAt + 18));
        FUZZ_CHECK(announced == http::bodyLength(response.body), detail);
    }
}

// Calls the parser and the resolver directly, so ranges are checked even when the method or a
// condition makes the planned response ignore them.
void checkRanges(const Input& input, const std::string& detail) {
    if (!input.request.range) return;
    auto requested = http::parseRangeHeader(*input.request.range);
    if (!requested) return;
    FUZZ_CHECK(!requested->empty(), detail);
    auto resolution = http::resolveRanges(*requested, input.file.size);
    if (auto* chosen = std::get_if<std::vector<http::ByteRange>>(&resolution)) {
        // Resolving may drop ranges but not add any, and a list that is returned holds at least
        // one.
        FUZZ_CHECK(!chosen->empty() && chosen->size() <= requested->size(), detail);
        for (const http::ByteRange& range : *chosen) checkSegment({range.offset, range.length}, input.file.size, detail);
    }
}

// A date that parses is written back as a date that parses to the same instant.
void checkDate(std::optional<std::string_view> value, const std::string& detail) {
    if (!value) return;
    // readInput leaves the space after the colon in the value, so it is trimmed before parsing.
    auto parsed = http::parseHttpDate(quellin::trimSpacesAndTabs(*value));
    if (!parsed) return;
    auto written = http::formatHttpDate(*parsed);
    FUZZ_CHECK(written.has_value(), detail);
    // The instants are compared, not the texts, so the input may be spelled differently from the
    // written form. A failed second parse is an empty optional, which does not equal the parsed
    // one.
    FUZZ_CHECK(http::parseHttpDate(*written) == parsed, detail + " -> " + *written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string detail = quellin::fuzz::printable(text);
    Input input = readInput(text);
    checkRanges(input, detail);
    // If-Range may also hold an entity tag; a value that does not parse as a date is passed over.
    checkDate(input.request.ifRange, detail);
    checkDate(input.request.conditions.ifModifiedSince, detail);
    http::Response response = http::planFileResponse(input.request, input.file, boundary);
    checkPlan(input, response, detail);
    (void)http::formatHttpDate(input.file.modifiedSeconds);
    return 0;
}
