/*
 * Checks the conversion between seconds since 1970 and HTTP dates in both directions.
 * formatHttpDate writes a single form and gives nothing outside the years 1 to 9999; parseHttpDate
 * reads three forms and gives nothing for other text. The tests also hold the two together: a
 * parsed instant must be one the writer can express.
 */
#include "http/http_date.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>

namespace quellin::http {
namespace {

constexpr std::int64_t rfcExample = 784111777;  // Sun, 06 Nov 1994 08:49:37 GMT

TEST(HttpDate, FormatsImfFixdate) {
    EXPECT_EQ(formatHttpDate(rfcExample), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(formatHttpDate(0), "Thu, 01 Jan 1970 00:00:00 GMT");
    EXPECT_EQ(formatHttpDate(951782400), "Tue, 29 Feb 2000 00:00:00 GMT");
    EXPECT_EQ(formatHttpDate(-1), "Wed, 31 Dec 1969 23:59:59 GMT");
    EXPECT_EQ(formatHttpDate(253402300799), "Fri, 31 Dec 9999 23:59:59 GMT");
    // One second past the end of 9999 would need a fifth digit for the year. The next value lies
    // one second before year 1 and has no date either.
    EXPECT_FALSE(formatHttpDate(253402300800));
    EXPECT_FALSE(formatHttpDate(-62135596801));
}

TEST(HttpDate, ParsesTheThreeFormsARecipientMustAccept) {
    EXPECT_EQ(parseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT"), rfcExample);
    // This form has only two digits for the year: 94 is read as 1994, and further down 70 as 1970
    // and 00 as 2000.
    EXPECT_EQ(parseHttpDate("Sunday, 06-Nov-94 08:49:37 GMT"), rfcExample);
    // Here a day below 10 is padded with a blank, not a zero. The next line has a day of two
    // digits, ten days of 86400 seconds later.
    EXPECT_EQ(parseHttpDate("Sun Nov  6 08:49:37 1994"), rfcExample);
    EXPECT_EQ(parseHttpDate("Thu Nov 16 08:49:37 1994"), rfcExample + 10 * 86400);
    EXPECT_EQ(parseHttpDate("Thursday, 01-Jan-70 00:00:00 GMT"), 0);
    EXPECT_EQ(parseHttpDate("Saturday, 01-Jan-00 00:00:00 GMT"), 946684800);
    for (std::int64_t t : {std::int64_t{0}, std::int64_t{1721944800}, std::int64_t{4102444799}}) {
        EXPECT_EQ(parseHttpDate(*formatHttpDate(t)), t);
    }
}

// Whatever the parser accepts, the writer writes back as the same instant.
TEST(HttpDate, ParsesOnlyWhatTheWriterCanWriteBack) {
    struct Case {
        std::string_view text;
        std::optional<std::int64_t> epoch;
    };
    // A leap second is read as second 59. Carried into the next minute, the first case would
    // become 253402300800, which the writer refuses. Year 0 is refused even in its last second,
    // where such a carry would reach year 1.
    for (const Case& c : std::initializer_list<Case>{
             {"Fri, 31 Dec 9999 23:59:60 GMT", 253402300799},
             {"Sat, 31 Dec 2016 23:59:60 GMT", 1483228799},
             {"Sat Dec 31 23:59:60 2016", 1483228799},
             {"Mon, 01 Jan 0001 00:00:00 GMT", -62135596800},
             {"Sat, 01 Jan 0000 00:00:00 GMT", std::nullopt},
             {"Sat Jan  1 00:00:00 0000", std::nullopt},
             {"Fri, 31 Dec 0000 23:59:60 GMT", std::nullopt},
         }) {
        EXPECT_EQ(parseHttpDate(c.text), c.epoch) << c.text;
        if (auto parsed = parseHttpDate(c.text)) {
            auto written = formatHttpDate(*parsed);
            ASSERT_TRUE(written) << c.text;
            // Compares instants because the text may differ: 23:59:60 comes back as 23:59:59, and
            // the older form comes back in the current one.
            EXPECT_EQ(parseHttpDate(*written), parsed) << c.text;
        }
    }
}

TEST(HttpDate, RefusesWhatIsNoDate) {
    // Near misses, each breaking a single rule: the zone must be GMT, the day has two digits and
    // must exist in its month, hours end at 23 and minutes at 59, names are case-sensitive, and
    // nothing may follow the zone, not even a blank.
    for (std::string_view text : {"", "yesterday", "Sun, 06 Nov 1994 08:49:37", "Sun, 06 Nov 1994 08:49:37 UTC",
                                  "Sun, 6 Nov 1994 08:49:37 GMT", "Sun, 31 Feb 1994 08:49:37 GMT",
                                  "Sun, 06 Nov 1994 24:00:00 GMT", "Sun, 06 Nov 1994 08:60:00 GMT",
                                  "Sun, 06 Nov 1994 08:49:37 GMT ", "Xyz, 06 Nov 1994 08:49:37 GMT",
                                  "Sun, 06 nov 1994 08:49:37 GMT", "1994-11-06T08:49:37Z", "784111777"}) {
        EXPECT_FALSE(parseHttpDate(text)) << text;
    }
}

}  // namespace
}  // namespace quellin::http
