// Faults found by fuzzing the HTTP pieces, kept as regression cases.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "http/file_response.hpp"
#include "http/http_date.hpp"

namespace quellin::http {
namespace {

constexpr std::int64_t smallest = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();

// Once an overflow: the day count was found by negating the seconds, and the
// time of day by multiplying the days back, both undefined far from today.
TEST(HttpDateHardening, InstantsFarOutsideTheCalendarHaveNoDate) {
    for (std::int64_t seconds : {smallest, smallest + 1, smallest / 2, largest, largest / 2}) {
        EXPECT_FALSE(formatHttpDate(seconds)) << seconds;
    }
    EXPECT_EQ(formatHttpDate(-62135596800), "Mon, 01 Jan 0001 00:00:00 GMT");
}

TEST(HttpDateHardening, FileWithAnImpossibleModificationTimeIsServedWithoutLastModified) {
    FileRequest request;
    request.conditions.ifModifiedSince = "Thu, 01 Jan 1970 00:00:00 GMT";
    Response response = planFileResponse(request, {1000, smallest, "audio/wav"}, "b");
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.find("Last-Modified"), nullptr);
}

// Once an overflow: the multipart framing was added to ranges that together
// came close to the largest file size, so Content-Length wrapped around.
TEST(FileResponseHardening, MultipartTooLongForContentLengthSendsTheWholeFile) {
    FileRequest request;
    request.range = "bytes=0-9,20-";
    Response response = planFileResponse(request, {largest, 1700000000, "audio/wav"}, "b");
    EXPECT_EQ(response.status, 200);
    ASSERT_EQ(response.body.size(), 1u);
    EXPECT_EQ(std::get<FileSegment>(response.body[0]), (FileSegment{0, largest}));

    request.range = "bytes=0-9,20-29";
    EXPECT_EQ(planFileResponse(request, {largest, 1700000000, "audio/wav"}, "b").status, 206);
}

}  // namespace
}  // namespace quellin::http
