/*
 * Checks how the conditional headers of a request are weighed against a file's modification time.
 * evaluatePreconditions chooses between going on, 304 and 412, while ifRangeHolds decides whether
 * a Range header still counts. The file has no entity tag, so a quoted tag never matches and only
 * the star and the dates can have an effect.
 */
#include "http/conditional_request.hpp"

#include <gtest/gtest.h>

namespace quellin::http {
namespace {

constexpr std::int64_t modified = 784111777;  // Sun, 06 Nov 1994 08:49:37 GMT
// This date and its two neighbours are one second apart, the smallest step an HTTP date can
// express, so the cases below test each comparison right at its edge.
constexpr std::string_view atModification = "Sun, 06 Nov 1994 08:49:37 GMT";
constexpr std::string_view secondBefore = "Sun, 06 Nov 1994 08:49:36 GMT";
constexpr std::string_view secondAfter = "Sun, 06 Nov 1994 08:49:38 GMT";

// Headers by name, so each case lists only the fields it sends.
struct Sent {
    ConditionalHeaders headers;
    // The comma binds more loosely than the assignment, so the field is set first and *this
    // returned, which lets calls be chained. The chain starts from a temporary: the headers have
    // to be copied out within the same expression.
    Sent& ifMatch(std::string_view v) { return headers.ifMatch = v, *this; }
    Sent& ifNoneMatch(std::string_view v) { return headers.ifNoneMatch = v, *this; }
    Sent& ifModifiedSince(std::string_view v) { return headers.ifModifiedSince = v, *this; }
    Sent& ifUnmodifiedSince(std::string_view v) { return headers.ifUnmodifiedSince = v, *this; }
};

TEST(Preconditions, FollowTheOrderOfEvaluation) {
    using P = Precondition;
    struct Case {
        const char* name;
        ConditionalHeaders headers;
        MethodKind method;
        Precondition expected;
    };
    // The 412 checks come first: If-Match, or If-Unmodified-Since when no If-Match was sent.
    // If-None-Match follows, and If-Modified-Since counts only without it and only for GET or
    // HEAD. An equal date passes If-Unmodified-Since and gives 304 for If-Modified-Since. A date
    // that does not parse is treated as not sent.
    const Case cases[] = {
        {"none", {}, MethodKind::GetOrHead, P::Proceed},
        {"ims equal", Sent().ifModifiedSince(atModification).headers, MethodKind::GetOrHead, P::NotModified},
        {"ims later", Sent().ifModifiedSince(secondAfter).headers, MethodKind::GetOrHead, P::NotModified},
        {"ims earlier", Sent().ifModifiedSince(secondBefore).headers, MethodKind::GetOrHead, P::Proceed},
        {"ims on POST", Sent().ifModifiedSince(atModification).headers, MethodKind::Other, P::Proceed},
        {"ims invalid", Sent().ifModifiedSince("soon").headers, MethodKind::GetOrHead, P::Proceed},
        {"ius earlier", Sent().ifUnmodifiedSince(secondBefore).headers, MethodKind::GetOrHead, P::Failed},
        {"ius equal", Sent().ifUnmodifiedSince(atModification).headers, MethodKind::GetOrHead, P::Proceed},
        {"ius invalid", Sent().ifUnmodifiedSince("soon").headers, MethodKind::Other, P::Proceed},
        {"ius ignored under if-match",
         Sent().ifMatch("*").ifUnmodifiedSince(secondBefore).headers,
         MethodKind::GetOrHead,
         P::Proceed},
        {"if-match tag", Sent().ifMatch("\"abc\"").headers, MethodKind::GetOrHead, P::Failed},
        {"if-match star", Sent().ifMatch(" * ").headers, MethodKind::Other, P::Proceed},
        {"if-none-match star GET", Sent().ifNoneMatch("*").headers, MethodKind::GetOrHead, P::NotModified},
        {"if-none-match star POST", Sent().ifNoneMatch("*").headers, MethodKind::Other, P::Failed},
        // A tag never matches, and If-Modified-Since is then not looked at.
        {"if-none-match tag beats ims",
         Sent().ifNoneMatch("\"abc\"").ifModifiedSince(secondAfter).headers,
         MethodKind::GetOrHead,
         P::Proceed},
        {"412 before 304",
         Sent().ifModifiedSince(secondAfter).ifUnmodifiedSince(secondBefore).headers,
         MethodKind::GetOrHead,
         P::Failed},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(evaluatePreconditions(c.headers, c.method, modified), c.expected) << c.name;
    }
}

// The same two headers give NotModified and Failed in the table above, where the time is known.
// Without one there is nothing to compare, and the request goes ahead.
TEST(Preconditions, DatesAreIgnoredForAFileWithoutModificationTime) {
    ConditionalHeaders headers = Sent().ifModifiedSince(secondAfter).headers;
    EXPECT_EQ(evaluatePreconditions(headers, MethodKind::GetOrHead, std::nullopt), Precondition::Proceed);
    headers = Sent().ifUnmodifiedSince(secondBefore).headers;
    EXPECT_EQ(evaluatePreconditions(headers, MethodKind::GetOrHead, std::nullopt), Precondition::Proceed);
}

// Stricter than If-Modified-Since: a date one second later is enough for a 304 there but fails
// here. Tags, strong or weak, unreadable text and a file without a modification time fail as well,
// which means the whole file is sent.
TEST(IfRange, HoldsOnlyForTheExactModificationTime) {
    EXPECT_TRUE(ifRangeHolds(atModification, modified));
    // Instants are compared, not text, so the older spelling of the same second holds too.
    EXPECT_TRUE(ifRangeHolds("Sunday, 06-Nov-94 08:49:37 GMT", modified));
    EXPECT_FALSE(ifRangeHolds(secondAfter, modified));
    EXPECT_FALSE(ifRangeHolds(secondBefore, modified));
    EXPECT_FALSE(ifRangeHolds("\"abc\"", modified));
    EXPECT_FALSE(ifRangeHolds("W/\"abc\"", modified));
    EXPECT_FALSE(ifRangeHolds("garbage", modified));
    EXPECT_FALSE(ifRangeHolds(atModification, std::nullopt));
}

}  // namespace
}  // namespace quellin::http
