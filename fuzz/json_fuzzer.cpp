// encodeRecords on records with arbitrary bytes in every text field: both
// layouts must parse as JSON (nlohmann's strict parser, which also rejects
// ill-formed UTF-8), hold the same values, give back each text with its
// invalid bytes as U+FFFD, and never carry "<", ">", "&", U+2028 or U+2029
// literally (the compact layout stands inside a script element).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "catalogue/record_json.hpp"
#include "fuzz_checks.hpp"

namespace {

using Json = nlohmann::ordered_json;

// The text between tokens, so the layouts can be compared token for token.
std::string withoutSpaceBetweenTokens(std::string_view json) {
    std::string out;
    bool inString = false;
    bool escaped = false;
    for (char c : json) {
        // Inside a string every character is kept, spaces included. A backslash shields just the
        // next character: in "a\" b" the inner quote is copied without ending the string, so the
        // space after it survives. Without the escaped flag the scan would fall out of step at the
        // first escaped quote.
        if (inString) {
            out += c;
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
            out += c;
        } else if (c != ' ' && c != '\n' && c != '\r' && c != '\t') {
            out += c;
        }
    }
    return out;
}

// Builds the key list this record should produce, then compares names, order and values. The order
// can be checked because ordered_json keeps members as they were parsed.
void checkMembers(const Json& object, const quellin::Record& record, const std::string& detail) {
    std::vector<std::string> expectedKeys = {"Timestamp", "Date", "Time", "Channel", "Filename"};
    // Empty CallerNumber, CalledNumber and CallType are left out of the JSON, and so is a Duration
    // of 0. The other members are present even when empty or zero, and a negative Duration is
    // written too.
    if (!record.CallerNumber.empty()) expectedKeys.push_back("CallerNumber");
    if (!record.CalledNumber.empty()) expectedKeys.push_back("CalledNumber");
    if (!record.CallType.empty()) expectedKeys.push_back("CallType");
    expectedKeys.push_back("Dir");
    expectedKeys.push_back("Size");
    if (record.Duration != 0) expectedKeys.push_back("Duration");

    // The sizes are compared first, so expectedKeys[i] in the loop below stays within the list.
    FUZZ_CHECK(object.is_object() && object.size() == expectedKeys.size(), detail);
    std::size_t i = 0;
    for (const auto& [key, value] : object.items()) {
        FUZZ_CHECK(key == expectedKeys[i], detail + " key " + key);
        ++i;
    }
    auto text = [&](const char* name, const std::string& field) {
        // A missing member is no failure here: the key list above has already settled which ones
        // may be absent.
        if (!object.contains(name)) return;
        FUZZ_CHECK(object[name].is_string(), detail);
        // The parser has undone the escapes, so a "<" written as an escape compares equal to the
        // "<" in the field. Only ill-formed bytes differ: "a" followed by FF must come back as "a"
        // and one U+FFFD.
        FUZZ_CHECK(object[name].get<std::string>() == quellin::fuzz::replaceInvalidBytes(field),
                   detail + " member " + name);
    };
    auto integer = [&](const char* name, std::int64_t field) {
        if (!object.contains(name)) return;
        FUZZ_CHECK(object[name].is_number_integer() && object[name].get<std::int64_t>() == field,
                   detail + " member " + name);
    };
    integer("Timestamp", record.Timestamp);
    text("Date", record.Date);
    text("Time", record.Time);
    text("Channel", record.Channel);
    text("Filename", record.Filename);
    text("CallerNumber", record.CallerNumber);
    text("CalledNumber", record.CalledNumber);
    text("CallType", record.CallType);
    text("Dir", record.Dir);
    integer("Size", record.Size);
    integer("Duration", record.Duration);
}

// Short texts with a bias toward the bytes that need escaping.
std::string fieldText(FuzzedDataProvider& provider) {
    // At most 48 bytes, and fewer once the input runs out, so even a short input gives complete
    // records whose later fields are empty.
    return provider.ConsumeRandomLengthString(48);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    // Zero records covers the empty array. The provider takes integers from the end of the input
    // and strings from its front, so reordering these calls changes what a saved input means.
    std::vector<quellin::Record> records(provider.ConsumeIntegralInRange<std::size_t>(0, 4));
    for (quellin::Record& record : records) {
        record.Timestamp = provider.ConsumeIntegral<std::int64_t>();
        record.Date = fieldText(provider);
        record.Time = fieldText(provider);
        record.Channel = fieldText(provider);
        record.Filename = fieldText(provider);
        record.CallerNumber = fieldText(provider);
        record.CalledNumber = fieldText(provider);
        record.CallType = fieldText(provider);
        record.Dir = fieldText(provider);
        record.Size = provider.ConsumeIntegral<std::int64_t>();
        record.Duration = provider.ConsumeIntegral<std::int64_t>();
    }

    const std::string compact = quellin::encodeRecords(records, quellin::JsonLayout::Compact);
    const std::string indented = quellin::encodeRecords(records, quellin::JsonLayout::Indented);
    const std::string detail = quellin::fuzz::printable(compact);

    // accept() reports bad JSON as false where parse() would throw, so a failure is printed with
    // its text by the check.
    FUZZ_CHECK(Json::accept(compact), detail);
    FUZZ_CHECK(Json::accept(indented), quellin::fuzz::printable(indented));
    const Json fromCompact = Json::parse(compact);
    const Json fromIndented = Json::parse(indented);
    FUZZ_CHECK(fromCompact == fromIndented, detail);
    FUZZ_CHECK(fromCompact.is_array() && fromCompact.size() == records.size(), detail);
    // Only the compact result is walked, as the equality above carries its findings over to the
    // indented one.
    for (std::size_t i = 0; i < records.size(); ++i) checkMembers(fromCompact[i], records[i], detail);

    // The compact layout has no white space between tokens; the indented one
    // differs from it only there.
    FUZZ_CHECK(withoutSpaceBetweenTokens(compact) == compact, detail);
    FUZZ_CHECK(withoutSpaceBetweenTokens(indented) == compact, detail);
    // This also holds for an empty list, which the block below skips.
    FUZZ_CHECK(!indented.ends_with('\n'), detail);
    // Indented: "[" and "]" alone, braces at four spaces, members at eight.
    if (!records.empty()) {
        FUZZ_CHECK(indented.starts_with("[\n    {\n        \"Timestamp\": ") && indented.ends_with("\n    }\n]"),
                   detail);
        std::size_t lineStart = 0;
        // Splitting at each newline is sound because strict JSON allows no raw newline inside a
        // string, so each one found here belongs to the layout.
        while (lineStart < indented.size()) {
            std::size_t lineEnd = indented.find('\n', lineStart);
            // The last line has no newline. Its end becomes the text's size, and lineStart then
            // passes that size and ends the loop.
            if (lineEnd == std::string::npos) lineEnd = indented.size();
            std::string_view line(indented.data() + lineStart, lineEnd - lineStart);
            // An empty line gives npos, which fits none of the three shapes and so fails the
            // check.
            std::size_t indent = line.find_first_not_of(' ');
            bool bracket = indent == 0 && (line == "[" || line == "]");
            bool brace = indent == 4 && (line == "    {" || line == "    }" || line == "    },");
            bool member = indent == 8 && line.substr(8).starts_with('"');
            FUZZ_CHECK(bracket || brace || member, detail + " line: " + std::string(line));
            lineStart = lineEnd + 1;
        }
    }

    // The raw text is searched here, not the parsed values. A Channel of "</script>" must appear
    // without a literal "<", while checkMembers has shown that it still decodes to the same text.
    for (const std::string* layout : {&compact, &indented}) {
        FUZZ_CHECK(layout->find_first_of("<>&") == std::string::npos, detail);
        FUZZ_CHECK(layout->find("\xE2\x80\xA8") == std::string::npos, detail);
        FUZZ_CHECK(layout->find("\xE2\x80\xA9") == std::string::npos, detail);
    }
    return 0;
}
