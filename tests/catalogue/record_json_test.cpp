/*
 * Checks the record JSON as exact text: first the array layouts and the members left out when
 * empty, then numbers, then string escaping. fullRecord and sparseRecord supply the two extremes
 * of filling. The escaping cases pass through encodedChannel, which encodes one record and cuts
 * its Channel text back out.
 */
#include "catalogue/record_json.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace quellin {
namespace {

Record fullRecord() {
    Record record;
    record.Timestamp = 1721944800;
    record.Date = "۱۴۰۳/۰۵/۰۵";
    record.Time = "۰۱:۳۰:۰۰";
    record.Channel = "SRV1 2 (Channel 5)";
    record.Filename = "call.wav";
    record.CallerNumber = "۰۹۱۲";
    record.CalledNumber = "#۲۰۰۰";
    record.CallType = "Forward 3";
    record.Dir = "🔵";
    record.Size = 4096;
    record.Duration = 150;
    return record;
}

// Only Date and Size are set. The numbers and caller, the call type and the duration then vanish
// from the JSON, while Timestamp, Time, Channel, Filename and Dir are still written as 0 or "".
Record sparseRecord() {
    Record record;
    record.Date = "۱۴۰۳/۰۵/۰۱";
    record.Size = 12;
    return record;
}

TEST(EncodeRecords, EmptyListIsAnEmptyArrayInBothLayouts) {
    EXPECT_EQ(encodeRecords({}, JsonLayout::Compact), "[]");
    EXPECT_EQ(encodeRecords({}, JsonLayout::Indented), "[]");
}

TEST(EncodeRecords, CompactLayoutKeepsMemberOrderAndLeavesOutEmptyOptionals) {
    const std::vector<Record> records{fullRecord(), sparseRecord()};
    EXPECT_EQ(encodeRecords(records, JsonLayout::Compact),
              R"j([{"Timestamp":1721944800,"Date":"۱۴۰۳/۰۵/۰۵","Time":"۰۱:۳۰:۰۰",)j"
              R"j("Channel":"SRV1 2 (Channel 5)","Filename":"call.wav","CallerNumber":"۰۹۱۲",)j"
              R"j("CalledNumber":"#۲۰۰۰","CallType":"Forward 3","Dir":"🔵","Size":4096,"Duration":150},)j"
              R"j({"Timestamp":0,"Date":"۱۴۰۳/۰۵/۰۱","Time":"","Channel":"","Filename":"","Dir":"",)j"
              R"j("Size":12}])j");
}

TEST(EncodeRecords, IndentedLayoutPutsEachMemberOnItsOwnLine) {
    // Two equal records let one object text serve twice and bring the separator between objects
    // into view.
    const std::vector<Record> records{sparseRecord(), sparseRecord()};
    const std::string object =
        "    {\n"
        "        \"Timestamp\": 0,\n"
        "        \"Date\": \"۱۴۰۳/۰۵/۰۱\",\n"
        "        \"Time\": \"\",\n"
        "        \"Channel\": \"\",\n"
        "        \"Filename\": \"\",\n"
        "        \"Dir\": \"\",\n"
        "        \"Size\": 12\n"
        "    }";
    EXPECT_EQ(encodeRecords(records, JsonLayout::Indented), "[\n" + object + ",\n" + object + "\n]");
}

TEST(EncodeRecords, NegativeIntegersKeepTheirSign) {
    Record record;
    // This value lies far below the 32-bit range, so narrowing would show as well as a lost sign.
    record.Timestamp = -62135596800;
    EXPECT_EQ(encodeRecords(std::vector{record}, JsonLayout::Compact),
              R"j([{"Timestamp":-62135596800,"Date":"","Time":"","Channel":"","Filename":"","Dir":"","Size":0}])j");
}

std::string encodedChannel(std::string channel) {
    Record record;
    record.Channel = std::move(channel);
    const std::string json = encodeRecords(std::vector{record}, JsonLayout::Compact);
    const std::string start = "\"Channel\":\"";
    // The cut relies on Filename directly following Channel. A quote inside the value is written
    // with a backslash, so the value itself cannot form the end marker.
    const auto from = json.find(start) + start.size();
    return json.substr(from, json.find("\",\"Filename\"") - from);
}

TEST(EncodeRecords, EscapesStringsForEmbeddingInAScript) {
    struct Case {
        std::string input;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"a\"b\\c", R"j(a\"b\\c)j"},
        {"\b\f\n\r\t", R"j(\b\f\n\r\t)j"},
        {std::string("\0\x01\x1f\x7f", 4), "\\u0000\\u0001\\u001f\x7f"},
        {"</script>&", R"j(\u003c/script\u003e\u0026)j"},
        {"\u2028\u2029\u2027", "\\u2028\\u2029\u2027"},
        {"۱ 🔴 ⚪", "۱ 🔴 ⚪"},
        {"x\xffy", R"j(x\ufffdy)j"},
        {"\xe2\x82" "7", R"j(\ufffd\ufffd7)j"},
        {"\xc0\xaf", R"j(\ufffd\ufffd)j"},                  // over-long slash
        {"\xed\xa0\x80", R"j(\ufffd\ufffd\ufffd)j"},        // encoded surrogate
        {"\xf4\x90\x80\x80", R"j(\ufffd\ufffd\ufffd\ufffd)j"},  // above U+10FFFF
        {"\xef\xbf\xbd", "\xef\xbf\xbd"},                 // a real U+FFFD stays itself
    };
    for (const Case& c : cases) EXPECT_EQ(encodedChannel(c.input), c.expected) << c.input;
}

}  // namespace
}  // namespace quellin
