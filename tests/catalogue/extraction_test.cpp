/*
 * Feeds short texts of header tags and event lines to recordFromText and compares the Record that
 * comes back, field by field or whole. Most tests go through the fixture's extract, which demands
 * a record, while the rejection test calls recordFromText itself and expects none. The fixture
 * holds the zone at Tehran time, since event times are read as UTC and shown as local Persian
 * dates and times. Together the tests fix which source wins for a field: a tag, an event line, or
 * one event line over another.
 */
#include "catalogue/extraction.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calendar/time_zone_guard.hpp"
#include "catalogue/record_json.hpp"

namespace quellin {

// Failure messages show records as the page would receive them.
void PrintTo(const Record& record, std::ostream* out) {
    *out << encodeRecords(std::span(&record, 1), JsonLayout::Indented);
}

namespace {

using namespace std::string_literals;

// The UTC moment of infoLine. Tehran is 3 h 30 min ahead, so the local text is 01:30 on the next
// day, 1403/05/05, and a mix-up of UTC and local time shows in the date too.
constexpr std::int64_t july25At22Utc = 1721944800;
const std::string infoLine = "2024/07/25 22:00:00|Info|ServerName:SRV1|Card:2|Channel:5\n";

class RecordFromText : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so the guard is in place before the test body
    // runs and lives no longer than that test. Expected times such as ۰۱:۳۰:۰۰ depend on it.
    testing::TimeZoneGuard zone{testing::tehranStandardTime};

    // The check is a non-fatal EXPECT, so a text without a record is reported and the test goes
    // on. The empty Record from value_or then keeps the caller from reading an empty optional.
    static Record extract(const std::string& text) {
        auto record = recordFromText(text, "call.wav");
        EXPECT_TRUE(record.has_value()) << text;
        return record.value_or(Record{});
    }
};

TEST_F(RecordFromText, DateTagAloneMakesARecord) {
    Record expected;
    // Backslashes in the tag come out as slashes and ASCII digits as Persian ones. The other
    // members must stay at their defaults, because the whole record is compared.
    expected.Date = "۱۴۰۳/۰۵/۰۱";
    expected.Filename = "call.wav";  // a record is always played by its file's name
    EXPECT_EQ(extract("RIFF....-Date : 1403\\05\\01\n"), expected);
}

TEST_F(RecordFromText, EveryRecordCarriesItsFileName) {
    // Each text makes a record by another route: a CID tag, a Num tag, a Time tag with a number
    // line, and an Info line that has only its time to offer.
    const std::vector<std::string> texts{
        "-CID : 555\n",
        "-Num : #2000\n-Type : Incoming_Call\n",
        "-Time : 10:00:00\n2024/07/25 22:00:00|Number|NumberType:FSK_CID|Value:1\n",
        "2024/07/25 22:00:00|Info|Server:x\n",
    };
    for (const std::string& text : texts) EXPECT_EQ(extract(text).Filename, "call.wav") << text;
}

// The limit is 1024 bytes, counted after digits become Persian, and a character that would cross
// it is dropped whole.
TEST_F(RecordFromText, FieldsAreCutAtTheLimitBetweenCharacters) {
    const std::string many(5000, '7');
    const std::string at = "2024/07/25 22:00:00|";
    struct Case {
        std::string text;
        // A pointer to member lets one table check a different field in each row.
        std::string Record::*field;
        std::string expected;
    };
    std::string persianSevens;
    for (int i = 0; i < 512; ++i) persianSevens += "۷";  // two bytes each
    // Worked sizes: 512 Persian digits fill 1024 bytes exactly. After a leading "x" only 511 fit,
    // 1 + 1022 = 1023 bytes, as the next digit would need two more. Joined texts are cut after
    // joining: 1020 bytes of server name leave room for " 1 (", and "Forward " leaves 1016 for the
    // value, whose digits stay ASCII in CallType.
    const std::vector<Case> cases{
        {"-Num : " + many + "\n", &Record::CallerNumber, persianSevens},
        {"-CID : " + many + "\n", &Record::CallerNumber, persianSevens},
        {"-Date : x" + many + "\n", &Record::Date, "x" + persianSevens.substr(0, 1022)},
        {"-Time : " + std::string(5000, 'a') + "\n", &Record::Time, std::string(1024, 'a')},
        {at + "Info|Card:" + std::string(5000, 'c') + "\n", &Record::Channel, std::string(1024, 'c')},
        {at + "Info|ServerName:" + std::string(900, 's') + "|Card:1|Channel:2\n", &Record::Channel,
         std::string(900, 's') + " 1 (Channel 2)"},
        {at + "Info|ServerName:" + std::string(1020, 's') + "|Card:1|Channel:2\n", &Record::Channel,
         std::string(1020, 's') + " 1 ("},
        {"-CID : 1\n" + at + "Number|NumberType:Forward|Value:" + many + "\n", &Record::CallType,
         "Forward " + many.substr(0, 1016)},
        {at + "Number|NumberType:PRI_DID|Value:" + many + "\n", &Record::CalledNumber, persianSevens},
    };
    for (const Case& c : cases) EXPECT_EQ(extract(c.text).*c.field, c.expected) << c.text.substr(0, 60);
}

TEST_F(RecordFromText, FilesWithNothingUsableAreRejected) {
    // A type, a duration, a forward line or a window colour does not make a record alone, and
    // neither does a number line with an empty value. The s suffix on the RIFF text keeps its zero
    // bytes, where a plain literal would end at the first one.
    const std::vector<std::string> texts{
        "",
        "RIFF\0\0\0\0WAVEfmt "s,
        "-Type : Incoming_Call\n",
        "-Duration : 120 s\n",
        "2024/07/25 22:00:00|Number|NumberType:Forward|Value:3\n2024/07/25 22:00:01|CallWindow|Color:Blue\n",
        "2024/07/25 22:00:00|Number|NumberType:FSK_CID|Value:\n",
        "no time|Info|Server:x\n",  // no time, no card, no channel
    };
    for (const std::string& text : texts) EXPECT_FALSE(recordFromText(text, "x.wav").has_value()) << text;
}

TEST_F(RecordFromText, InfoLineGivesChannelLocalTimeDateAndStart) {
    Record expected;
    expected.Timestamp = july25At22Utc;
    expected.Date = "۱۴۰۳/۰۵/۰۵";
    expected.Time = "۰۱:۳۰:۰۰";
    expected.Channel = "SRV1 2 (Channel 5)";
    expected.Filename = "call.wav";
    EXPECT_EQ(extract(infoLine), expected);

    // With both card and channel the text is server, space, card, then the channel in brackets. A
    // missing server name therefore leaves the space at the front.
    EXPECT_EQ(extract("2024/07/25 22:00:00|Info|Card:2|Channel:5").Channel, " 2 (Channel 5)");
    // Without a channel the card stands alone, and the server name is left out.
    EXPECT_EQ(extract("2024/07/25 22:00:00|Info|ServerName:SRV1|Card:2").Channel, "2");
    // Keys are not trimmed: " Card" is not Card, so server and card are both empty and two spaces
    // remain before the bracket.
    EXPECT_EQ(extract("2024/07/25 22:00:00|Info| Card:2|Channel:5").Channel, "  (Channel 5)");
    // Values, unlike keys, lose the white space around them.
    EXPECT_EQ(extract("2024/07/25 22:00:00|Info|Card: 2\t").Channel, "2");
    // When a key is repeated in one line, its last value counts.
    EXPECT_EQ(extract("2024/07/25 22:00:00|Info|Card:2|Card:3").Channel, "3");
    // An Info line's time alone makes a record.
    EXPECT_EQ(extract("2024/07/25 22:00:00|Info|Server:x\n").Time, "۰۱:۳۰:۰۰");
}

TEST_F(RecordFromText, HeaderTagsWinOverEventLines) {
    // Each tag is set against an event line that says otherwise: 555 against 777, outgoing against
    // a red window, and 42 s against a hangup 600 s after the start.
    const Record record = extract(
        "-Date : 1403/01/02\n-Time : 09:08:07\n-Type : Outgoing_Call\n-CID : 555\n-Duration : 42 s\n" + infoLine +
        "2024/07/25 22:00:01|Number|NumberType:FSK_CID|Value:777\n"
        "2024/07/25 22:00:02|CallWindow|Color:Red\n2024/07/25 22:10:00|Hangup|x:y\n");
    EXPECT_EQ(record.Date, "۱۴۰۳/۰۱/۰۲");
    EXPECT_EQ(record.Time, "۰۹:۰۸:۰۷");
    EXPECT_EQ(record.Dir, "🟢");
    EXPECT_EQ(record.CallerNumber, "۵۵۵");
    EXPECT_EQ(record.Duration, 42);
    // The start still comes from the Info line, although the Date and Time tags name another
    // moment.
    EXPECT_EQ(record.Timestamp, july25At22Utc);
}

TEST_F(RecordFromText, TagValues) {
    struct Case {
        std::string text;
        std::string Record::*field;
        std::string expected;
    };
    // A date ends at a hyphen, and each invalid byte becomes its own U+FFFD, so the two bytes of a
    // broken sequence give two. An unknown type gives ⚪ and still shuts out the window's blue, and
    // Missed outweighs Incoming. A Num value starting with # is the called number; otherwise it is
    // the caller and beats CID. A blank Num, or one without the space before its colon, leaves CID
    // in force.
    const std::vector<Case> cases{
        {"-Date : 1403-05-01\n", &Record::Date, "۱۴۰۳"},
        {"-Date : 1403\0\0 x"s, &Record::Date, "۱۴۰۳\0\0"s},
        {"-Date : 14\xff" "03\n", &Record::Date, "۱۴\uFFFD۰۳"},
        {"-Time : 1\xe2\x82" "2\n", &Record::Time, "۱\uFFFD\uFFFD۲"},
        {"-Type : Transfer\n-CID : 1\n2024/07/25 22:00:00|CallWindow|Color:Blue\n", &Record::Dir, "⚪"},
        {"-Type : Missed_Call\n-CID : 1\n", &Record::Dir, "🔴"},
        {"-Type : Incoming_Missed_Call\n-CID : 1\n", &Record::Dir, "🔴"},
        {"-Type : incoming_call\n-CID : 1\n", &Record::Dir, "⚪"},
        {"-Num : #2000\n", &Record::CalledNumber, "#۲۰۰۰"},
        {"-CID : 555\n-Num : 0912\n", &Record::CallerNumber, "۰۹۱۲"},
        {"-CID : 555\n-Num :    \n", &Record::CallerNumber, "۵۵۵"},
        {"-CID : 555\n-Num: 0912\n", &Record::CallerNumber, "۵۵۵"},
        {"-Num : 0912 / 44\x01", &Record::CallerNumber, "۰۹۱۲ / ۴۴"},
    };
    for (const Case& c : cases) EXPECT_EQ(extract(c.text).*c.field, c.expected) << c.text;
}

TEST_F(RecordFromText, NumberLines) {
    const std::string at = "2024/07/25 22:00:00|";
    struct Case {
        std::string lines;
        std::string caller, called, callType;
    };
    // For caller and called number the later line in the file wins: 2 over 1. CallType goes the
    // other way in these rows: "Forward 3" stands although Transfer follows, and " 7" stands
    // although pri_dial follows. That " 7" starts with a space because its line has no NumberType.
    // Type names are case-sensitive, so pri_dial sets no called number.
    const std::vector<Case> cases{
        {at + "Number|NumberType:XYZ_CID_2|Value:123\n", "۱۲۳", "", ""},
        {at + "Number|NumberType:DTMF_Voice_Network|Value:44\n" + at + "Number|NumberType:PRI_DID|Value:55\n", "",
         "۵۵", ""},
        {at + "Number|NumberType:FSK_CID|Value:1\n" + at + "Number|NumberType:DTMF_CID|Value:2\n", "۲", "", ""},
        {at + "Number|NumberType:Forward|Value:3\n" + at + "Number|NumberType:Transfer|Value:4\n" + at +
             "Number|NumberType:PRI_Dial|Value:9\n",
         "", "۹", "Forward 3"},
        {at + "Number|NumberType:FSK_CID|Value:\n" + at + "Number|NumberType:PRI_Dial|Value:9\n", "", "۹", ""},
        {at + "Number|Value:7\n" + at + "Number|NumberType:pri_dial|Value:9\n" + at +
             "Number|NumberType:DTMF_Dial|Value:8\n",
         "", "۸", " 7"},
    };
    for (const Case& c : cases) {
        const Record record = extract(c.lines);
        EXPECT_EQ(record.CallerNumber, c.caller) << c.lines;
        EXPECT_EQ(record.CalledNumber, c.called) << c.lines;
        EXPECT_EQ(record.CallType, c.callType) << c.lines;
    }
}

TEST_F(RecordFromText, CallWindowGivesDirectionWhenNoTagDid) {
    const std::string at = "2024/07/25 22:00:00|";
    struct Case {
        std::string lines;
        std::string dir;
    };
    // Red outweighs Blue when a colour names both. An unknown colour such as Yellow does not
    // displace an earlier known one, and "blue" in lower case counts as unknown.
    const std::vector<Case> cases{
        {at + "CallWindow|Color:Blue\n", "🔵"},
        {at + "CallWindow|Color:Green\n", "🟢"},
        {at + "CallWindow|Color:Red_Blue\n", "🔴"},
        {at + "CallWindow|Color:Red\n" + at + "CallWindow|Color:Green\n", "🟢"},  // last of the file
        {at + "CallWindow|Color:Blue\n" + at + "CallWindow|Color:Yellow\n", "🔵"},
        {at + "CallWindow|Color:blue\n", ""},
    };
    // The CID tag is there because a CallWindow line makes no record by itself.
    for (const Case& c : cases) EXPECT_EQ(extract("-CID : 1\n" + c.lines).Dir, c.dir) << c.lines;
}

TEST_F(RecordFromText, DurationFromTheEventTimesWhenNoTagGivesOne) {
    const std::string lines =
        "2024/07/25 10:00:00|Info|Card:1\n2024/07/25 10:01:00|State|x:y\n2024/07/25 10:02:30|Hangup|x:y\n";
    // Measured from the Info line to the last event: 10:02:30 less 10:00:00 is 150 s.
    EXPECT_EQ(extract(lines).Duration, 150);
    // A tag of 0 counts as no duration, so the event times decide.
    EXPECT_EQ(extract("-Duration : 0 s\n" + lines).Duration, 150);
    // This value does not fit in 64 bits and is treated like a missing tag, not clamped to the
    // largest number.
    EXPECT_EQ(extract("-Duration : 99999999999999999999 s\n" + lines).Duration, 150);
    // Leading zeros are harmless: the rest is the largest signed 64-bit value and is taken as it
    // is.
    EXPECT_EQ(extract("-Duration : 0009223372036854775807 s\n" + lines).Duration, 9223372036854775807);
    EXPECT_EQ(extract("-Duration : 7 s\n" + lines).Duration, 7);
    EXPECT_EQ(extract("-Duration : 7 s\n-Date : 1\n").Duration, 7);  // no start time
    // Event times before the start do not give a negative length.
    EXPECT_EQ(extract("2024/07/25 09:00:00|Hangup|x:y\n2024/07/25 10:00:00|Info|Card:1\n").Duration, 0);
    // Calls before 1970 are measured like any other.
    EXPECT_EQ(extract("1960/01/01 00:00:00|Info|Card:1\n1960/01/01 00:01:00|Hangup|x:y\n").Duration, 60);
    // One event is both start and end, so the length is 0, also with a start before 1970.
    EXPECT_EQ(extract("1960/01/01 00:00:00|Info|Card:1\n").Duration, 0);
}

TEST_F(RecordFromText, InfoLinePrecedence) {
    // An invalid time still gives channel and file name, but no time or start.
    Record invalidTime = extract("2024/02/30 10:00:00|Info|Card:4\n");
    // 30 February does not exist, so the line has no usable time, yet its card is still enough for
    // a record.
    EXPECT_EQ(invalidTime.Channel, "4");
    EXPECT_EQ(invalidTime.Filename, "call.wav");
    EXPECT_EQ(invalidTime.Time, "");
    EXPECT_EQ(invalidTime.Timestamp, 0);
    EXPECT_EQ(invalidTime.Date, "");

    // Of two Info lines with a card, the later one in the file wins.
    const Record twoCards = extract("2024/07/25 10:00:00|Info|Card:1\n2024/07/25 11:00:00|Info|Card:2\n");
    EXPECT_EQ(twoCards.Channel, "2");
    // 11:00 UTC, the time of the line that gave the card, so channel and start belong together.
    EXPECT_EQ(twoCards.Timestamp, 1721905200);

    // A later Info line without card or channel lets the earlier one count:
    // it sets the channel and the start, while the time stays the later one's.
    const Record fallThrough = extract("2024/07/25 10:00:00|Info|Card:1\n2024/07/25 11:00:00|Info|Other:2\n");
    EXPECT_EQ(fallThrough.Channel, "1");
    EXPECT_EQ(fallThrough.Timestamp, 1721901600);
    // 11:00 UTC is 14:30 in Tehran. Time comes from the later line while Timestamp is 10:00 UTC,
    // so the two need not name the same moment.
    EXPECT_EQ(fallThrough.Time, "۱۴:۳۰:۰۰");
}

TEST_F(RecordFromText, LineEndingsAndTrimming) {
    Record expected;
    expected.Timestamp = july25At22Utc;
    expected.Date = "۱۴۰۳/۰۵/۰۵";
    expected.Time = "۰۱:۳۰:۰۰";
    expected.Channel = "SRV1 2 (Channel 5)";
    expected.Filename = "call.wav";
    expected.CallerNumber = "۰۹۱۲";
    // Covers CRLF endings, a space before the second event line and one after its value. None of
    // them may reach a field or hide a line.
    EXPECT_EQ(extract("x\r\n2024/07/25 22:00:00|Info|ServerName:SRV1|Card:2|Channel:5\r\n"
                      " 2024/07/25 22:00:00|Number|NumberType:FSK_CID|Value:0912 \r\n"),
              expected);
    // The kind is compared exactly after the line is trimmed.
    EXPECT_EQ(extract("-CID : 1\n2024/07/25 22:00:00| CallWindow|Color:Blue\n").Dir, "");
    EXPECT_EQ(extract("-CID : 1\n2024/07/25 22:00:00|CallWindow|Color:Blue\u3000\n").Dir, "🔵");
}

TEST_F(RecordFromText, WalkStopsOnceChannelNumberAndDirectionAreKnown) {
    // The lines are walked from the last to the first. The Info line at 10:00:00 completes
    // channel, number and direction, so the Forward line and Card:9 above it are not used. The
    // duration is 10:00:02 less 10:00:00.
    const Record record = extract(
        "2024/07/25 09:00:00|Number|NumberType:Forward|Value:3\n"
        "2024/07/25 09:30:00|Info|Card:9\n"
        "2024/07/25 10:00:00|Info|Card:1\n"
        "2024/07/25 10:00:01|Number|NumberType:FSK_CID|Value:5\n"
        "2024/07/25 10:00:02|CallWindow|Color:Green\n"
        "2024/07/25 10:00:02|Number|NumberType:PRI_DID|Value:6\n");
    EXPECT_EQ(record.Channel, "1");
    EXPECT_EQ(record.CallType, "");
    EXPECT_EQ(record.CalledNumber, "۶");
    EXPECT_EQ(record.CallerNumber, "۵");
    EXPECT_EQ(record.Duration, 2);

    // Without a direction the walk goes on, and the earlier lines count.
    const Record noStop = extract(
        "2024/07/25 09:00:00|Number|NumberType:Forward|Value:3\n"
        "2024/07/25 10:00:00|Info|Card:1\n"
        "2024/07/25 10:00:01|Number|NumberType:FSK_CID|Value:5\n");
    EXPECT_EQ(noStop.CallType, "Forward 3");
    EXPECT_EQ(noStop.Duration, 1);
}

}  // namespace
}  // namespace quellin
