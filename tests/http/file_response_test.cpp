/*
 * Checks the plan for answering a file request: status, headers and a body made of text pieces and
 * file segments. planFileResponse works from the request, the facts about the file and a multipart
 * boundary, so no real file is needed here. Conditions are settled first and can end in 304 or
 * 412; then If-Range decides whether the range counts, and the range leads to 206, 416 or the
 * whole file with 200.
 */
#include "http/file_response.hpp"

#include <gtest/gtest.h>

namespace quellin::http {
namespace {

constexpr std::int64_t modified = 784111777;
constexpr std::string_view lastModified = "Sun, 06 Nov 1994 08:49:37 GMT";
// Size, modification time and type. With 1000 bytes the last position is 999, which the
// Content-Range values below rely on.
const FileFacts file{1000, modified, "audio/wav"};

// A missing header gives a marker instead of an empty string, so a test can tell it from a header
// sent with no value.
std::string header(const Response& response, std::string_view name) {
    const std::string* value = response.find(name);
    return value ? *value : "<none>";
}

// Leaves out the text pieces and keeps the segments in body order, so comparing the result also
// checks the order in which the file is sent.
std::vector<FileSegment> segments(const Response& response) {
    std::vector<FileSegment> found;
    for (const BodyPiece& piece : response.body) {
        if (auto* segment = std::get_if<FileSegment>(&piece)) found.push_back(*segment);
    }
    return found;
}

// The method stays at its default, which is answered like GET or HEAD. A test for another method
// has to set it afterwards.
FileRequest withRange(std::string_view range) {
    FileRequest request;
    request.range = range;
    return request;
}

TEST(FileResponse, WholeFileCarriesTypeDateAndRanges) {
    Response response = planFileResponse({}, file, "b");
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(header(response, "Content-Type"), "audio/wav");
    EXPECT_EQ(header(response, "Last-Modified"), lastModified);
    EXPECT_EQ(header(response, "Accept-Ranges"), "bytes");
    EXPECT_EQ(segments(response), (std::vector<FileSegment>{{0, 1000}}));
    EXPECT_EQ(bodyLength(response.body), 1000);
}

TEST(FileResponse, NoLastModifiedForAnUnknownTimeAndNoSegmentForAnEmptyFile) {
    // A modification time of 0 counts as unknown and gets no Last-Modified. A size of 0 leaves the
    // body without any piece, rather than with a segment of length 0.
    Response response = planFileResponse({}, {0, 0, "audio/mpeg"}, "b");
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(header(response, "Last-Modified"), "<none>");
    EXPECT_TRUE(response.body.empty());
}

TEST(FileResponse, SingleRange) {
    // The last 100 of 1000 bytes start at 900. The header names the last position, 999, while the
    // segment carries the length, 100.
    Response response = planFileResponse(withRange("bytes=-100"), file, "b");
    EXPECT_EQ(response.status, 206);
    EXPECT_EQ(header(response, "Content-Range"), "bytes 900-999/1000");
    EXPECT_EQ(header(response, "Content-Type"), "audio/wav");
    EXPECT_EQ(segments(response), (std::vector<FileSegment>{{900, 100}}));
}

TEST(FileResponse, SeveralRangesAsMultipartWithExactLength) {
    Response response = planFileResponse(withRange("bytes=0-9,20-29"), file, "XYZ");
    EXPECT_EQ(response.status, 206);
    EXPECT_EQ(header(response, "Content-Type"), "multipart/byteranges; boundary=XYZ");
    // With several ranges each part states its own Content-Range, so the response as a whole must
    // not have one.
    EXPECT_EQ(header(response, "Content-Range"), "<none>");
    // Text goes in as it is and each segment as <offset+length>, so a single comparison covers the
    // framing, the segments and the order of both.
    std::string framing;
    std::int64_t textLength = 0;
    for (const BodyPiece& piece : response.body) {
        if (auto* text = std::get_if<std::string>(&piece)) {
            framing += *text;
            textLength += static_cast<std::int64_t>(text->size());
        } else {
            auto segment = std::get<FileSegment>(piece);
            // Appended piece by piece: GCC 12 warns (-Wrestrict, falsely) on a
            // chain of operator+ that inserts into a temporary.
            framing += '<';
            framing += std::to_string(segment.offset);
            framing += '+';
            framing += std::to_string(segment.length);
            framing += '>';
        }
    }
    EXPECT_EQ(framing,
              "--XYZ\r\nContent-Type: audio/wav\r\nContent-Range: bytes 0-9/1000\r\n\r\n<0+10>"
              "\r\n--XYZ\r\nContent-Type: audio/wav\r\nContent-Range: bytes 20-29/1000\r\n\r\n<20+10>"
              "\r\n--XYZ--\r\n");
    // The two ranges bring 10 file bytes each, and the rest is framing. The sum has to be exact,
    // as it is the length announced for the body.
    EXPECT_EQ(bodyLength(response.body), textLength + 20);
}

TEST(FileResponse, UnsatisfiableRange) {
    Response response = planFileResponse(withRange("bytes=1000-"), file, "b");
    EXPECT_EQ(response.status, 416);
    EXPECT_EQ(header(response, "Content-Range"), "bytes */1000");
    EXPECT_EQ(header(response, "X-Content-Type-Options"), "nosniff");
    EXPECT_TRUE(segments(response).empty());
}

TEST(FileResponse, RangesIgnoredWhenMalformedOrNotGetOrHead) {
    // Three ways to end up with the whole file: a range that runs backwards, an unknown unit, and
    // overlapping ranges that add up to 1200 of 1000 bytes.
    for (std::string_view range : {"bytes=5-1", "items=0-1", "bytes=0-599,400-999"}) {
        Response response = planFileResponse(withRange(range), file, "b");
        EXPECT_EQ(response.status, 200) << range;
        EXPECT_EQ(segments(response), (std::vector<FileSegment>{{0, 1000}})) << range;
    }
    FileRequest post = withRange("bytes=0-1");
    post.method = MethodKind::Other;
    EXPECT_EQ(planFileResponse(post, file, "b").status, 200);
}

TEST(FileResponse, IfRangeDecidesBetweenRangeAndWholeFile) {
    struct Case {
        std::string_view ifRange;
        int status;
    };
    // Only the exact modification date keeps the range. One second later, a tag or unreadable text
    // all fall back to 200.
    const Case cases[] = {
        {lastModified, 206},
        {"Sun, 06 Nov 1994 08:49:38 GMT", 200},
        {"\"some-tag\"", 200},
        {"not a date", 200},
    };
    for (const Case& c : cases) {
        FileRequest request = withRange("bytes=0-9");
        request.ifRange = c.ifRange;
        EXPECT_EQ(planFileResponse(request, file, "b").status, c.status) << c.ifRange;
    }
    // A failing If-Range also turns an unsatisfiable range into the whole file.
    FileRequest request = withRange("bytes=5000-");
    request.ifRange = "\"tag\"";
    EXPECT_EQ(planFileResponse(request, file, "b").status, 200);
}

TEST(FileResponse, ConditionalAnswers) {
    FileRequest request;
    request.conditions.ifModifiedSince = lastModified;
    Response notModified = planFileResponse(request, file, "b");
    EXPECT_EQ(notModified.status, 304);
    EXPECT_EQ(header(notModified, "Last-Modified"), lastModified);
    EXPECT_TRUE(notModified.body.empty());

    // Replaces the whole request, so the If-Modified-Since set above is gone and cannot affect the
    // next answer.
    request = withRange("bytes=0-1");
    request.conditions.ifUnmodifiedSince = "Sun, 06 Nov 1994 08:49:36 GMT";
    // The range itself could be served, but the file changed one second after the date given, and
    // a failed condition ends the matter before ranges are looked at.
    EXPECT_EQ(planFileResponse(request, file, "b").status, 412);
}

}  // namespace
}  // namespace quellin::http
