/*
 * Plans the answer for a file as a status, header fields and a list of body pieces, without
 * reading the file. Preconditions come first and can end the request with 412 or 304. After that
 * the Range header is resolved, which leads to 416, a single range, a multipart body or the whole
 * file. The body mixes literal text with file segments, and their order in the list is the order
 * of the bytes in the answer.
 */
#include "http/file_response.hpp"

#include <limits>

#include "http/byte_ranges.hpp"
#include "http/http_date.hpp"

namespace quellin::http {
namespace {

// The header's end position is inclusive: offset 0 and length 500 of 1000 bytes give "bytes
// 0-499/1000". A length of 0 would put the end before the start, but resolveRanges yields none.
std::string contentRange(const ByteRange& range, std::int64_t size) {
    return "bytes " + std::to_string(range.offset) + "-" + std::to_string(range.offset + range.length - 1) + "/" +
           std::to_string(size);
}

// Ranges to send, or nullopt for the whole file; NotSatisfiable as a flag.
struct RangeChoice {
    std::optional<std::vector<ByteRange>> ranges;
    bool notSatisfiable = false;
};

RangeChoice chooseRanges(const FileRequest& request, const FileFacts& file, std::optional<std::int64_t> modified) {
    // An empty choice means the whole file, which is also the result for a header that does not
    // parse.
    if (request.method != MethodKind::GetOrHead || !request.range) return {};
    // If-Range is decided first: when it fails, the Range header is ignored.
    if (request.ifRange && !ifRangeHolds(*request.ifRange, modified)) return {};
    auto requested = parseRangeHeader(*request.range);
    if (!requested) return {};
    RangeResolution resolution = resolveRanges(*requested, file.size);
    if (std::holds_alternative<ranges::NotSatisfiable>(resolution)) return {std::nullopt, true};
    if (auto* chosen = std::get_if<std::vector<ByteRange>>(&resolution)) return {std::move(*chosen), false};
    // What remains is WholeFile: too many ranges, or ranges that add up to more than the file.
    return {};
}

// Whether a multipart body for these ranges has a length that 64 bits can
// hold; only a file of nearly 2^63 bytes comes close. The bound on each
// part's framing text is generous.
bool multipartLengthFits(const std::vector<ByteRange>& ranges, const FileFacts& file, std::string_view boundary) {
    const auto perPart = static_cast<std::int64_t>(128 + boundary.size() + file.contentType.size());
    // One share more than there are ranges, to cover the closing boundary. With a boundary of 20
    // characters and a type of 9, each share is 157 bytes, so two ranges reserve 471.
    const std::int64_t framing = perPart * static_cast<std::int64_t>(ranges.size() + 1);
    std::int64_t total = 0;  // at most the file's size: resolveRanges sees to that
    for (const ByteRange& range : ranges) total += range.length;
    // Subtracts the framing from the limit, since adding it to `total` could overflow.
    return total <= std::numeric_limits<std::int64_t>::max() - framing;
}

}  // namespace

Response planFileResponse(const FileRequest& request, const FileFacts& file, std::string_view boundary) {
    std::optional<std::string> lastModified;
    std::optional<std::int64_t> modified;
    if (file.modifiedSeconds != 0) {
        lastModified = formatHttpDate(file.modifiedSeconds);
        // Stays empty when the time cannot be written as an HTTP date, so date conditions are not
        // evaluated against a time the client could never have been sent.
        if (lastModified) modified = file.modifiedSeconds;
    }

    switch (evaluatePreconditions(request.conditions, request.method, modified)) {
        case Precondition::Failed:
            return plainText(412, "412 Precondition Failed\n");
        case Precondition::NotModified: {
            Response response;
            response.status = 304;
            if (lastModified) response.add("Last-Modified", *lastModified);
            return response;
        }
        case Precondition::Proceed:
            break;
    }

    RangeChoice choice = chooseRanges(request, file, modified);
    if (choice.notSatisfiable) {
        Response response = plainText(416, "416 Requested Range Not Satisfiable\n");
        // The asterisk replaces the range, and the size tells the client which positions exist.
        response.add("Content-Range", "bytes */" + std::to_string(file.size));
        return response;
    }

    Response response;
    auto addFileHeaders = [&](std::string_view contentType) {
        response.add("Content-Type", std::string(contentType));
        if (lastModified) response.add("Last-Modified", *lastModified);
        response.add("Accept-Ranges", "bytes");
    };

    // Only a multipart answer needs the length check; a single range adds no framing to the body.
    if (!choice.ranges || (choice.ranges->size() > 1 && !multipartLengthFits(*choice.ranges, file, boundary))) {
        response.status = 200;
        addFileHeaders(file.contentType);
        // An empty file gets an empty body list, not a segment of length 0.
        if (file.size > 0) response.body.emplace_back(FileSegment{0, file.size});
        return response;
    }

    const std::vector<ByteRange>& chosen = *choice.ranges;
    response.status = 206;
    // A single range is sent bare, with the file's own type and its position in the header, even
    // if the client asked for several and the others were dropped.
    if (chosen.size() == 1) {
        addFileHeaders(file.contentType);
        response.add("Content-Range", contentRange(chosen.front(), file.size));
        response.body.emplace_back(FileSegment{chosen.front().offset, chosen.front().length});
        return response;
    }

    addFileHeaders("multipart/byteranges; boundary=" + std::string(boundary));
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        // The line break before a boundary belongs to the boundary, not to the preceding file
        // bytes. The first part has nothing before it and so starts without one.
        std::string partHead = i == 0 ? "" : "\r\n";
        partHead += "--";
        partHead += boundary;
        partHead += "\r\nContent-Type: ";
        partHead += file.contentType;
        partHead += "\r\nContent-Range: " + contentRange(chosen[i], file.size) + "\r\n\r\n";
        response.body.emplace_back(std::move(partHead));
        // Each range adds two pieces, its head and its segment; with the closing boundary, three
        // ranges make seven pieces.
        response.body.emplace_back(FileSegment{chosen[i].offset, chosen[i].length});
    }
    response.body.emplace_back("\r\n--" + std::string(boundary) + "--\r\n");
    return response;
}

}  // namespace quellin::http
