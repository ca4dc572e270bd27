// The one list of a record's members (recordMembers) against the places that
// cannot be driven by it: the page's recordsFromColumns, and the writers'
// output, which must name every member in that order.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue/record.hpp"
#include "catalogue/record_columns.hpp"
#include "catalogue/record_json.hpp"

namespace quellin {
namespace {

std::vector<std::string> memberNames(WhenEmpty only = WhenEmpty::Written, bool all = true) {
    std::vector<std::string> names;
    forEachRecordMember([&](const auto& member) {
        if (all || member.whenEmpty == only) names.emplace_back(member.name);
    });
    return names;
}

// Wherever the page's scripts keep it below src/page (found from this file's
// own place in the source tree).
std::string recordsArrivalScript() {
    const std::filesystem::path page = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "src" / "page";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(page)) {
        if (entry.path().filename() != "records_arrival.js") continue;
        std::ifstream file(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }
    return {};
}

// The text of `function name(...) {...}` or `name = (...) => {...}`, braces
// matched.
std::string functionBody(const std::string& script, const std::string& name) {
    std::smatch found;
    if (!std::regex_search(script, found, std::regex("(function\\s+" + name + "\\b|\\b" + name + "\\s*=)")))
        return {};
    std::size_t at = script.find('{', static_cast<std::size_t>(found.position(0)));
    const std::size_t begin = at;
    int depth = 0;
    for (; at < script.size(); ++at) {
        if (script[at] == '{') ++depth;
        if (script[at] == '}' && --depth == 0) return script.substr(begin, at - begin + 1);
    }
    return {};
}

// The members the page puts in a record object, in the order it puts them
// (`Name: value` in a literal, `x.Name = value` after it), and those it puts
// only under an `if`.
struct PageMembers {
    std::vector<std::string> all, conditional;
};

PageMembers pageMembers(const std::string& body) {
    PageMembers members;
    const std::regex written(R"(\b([A-Z][A-Za-z]*)\s*:(?!:)|\.([A-Z][A-Za-z]*)\s*=(?!=))");
    for (auto it = std::sregex_iterator(body.begin(), body.end(), written); it != std::sregex_iterator(); ++it) {
        const std::smatch& match = *it;
        const std::string name = match[1].matched ? match[1].str() : match[2].str();
        members.all.push_back(name);
        const std::size_t lineStart = body.rfind('\n', static_cast<std::size_t>(match.position(0))) + 1;
        const std::string before = body.substr(lineStart, static_cast<std::size_t>(match.position(0)) - lineStart);
        if (std::regex_search(before, std::regex(R"(\bif\s*\()"))) members.conditional.push_back(name);
    }
    return members;
}

TEST(RecordMembers, ThePageRebuildsTheSameMembersInTheSameOrder) {
    const std::string script = recordsArrivalScript();
    ASSERT_FALSE(script.empty()) << "records_arrival.js not found below src/page";
    const std::string body = functionBody(script, "recordsFromColumns");
    ASSERT_FALSE(body.empty()) << "recordsFromColumns not found in records_arrival.js";
    const PageMembers page = pageMembers(body);
    EXPECT_EQ(page.all, memberNames());
    EXPECT_EQ(page.conditional, memberNames(WhenEmpty::LeftOut, false));
    // Each member's column is read from the answer.
    for (const std::string& name : memberNames())
        EXPECT_TRUE(std::regex_search(body, std::regex("\\." + name + "\\s*,"))) << name;
}

// Every member's name appears in the JSON of a record with all members set,
// and in the columns, in the order of the list.
TEST(RecordMembers, TheWritersNameEveryMemberInOrder) {
    const std::vector<Record> full{{1, "d", "t", "c", "f", "cn", "dn", "ct", "x", 2, 3, {}}};
    const std::string json = encodeRecords(full, JsonLayout::Compact);
    const std::string columns = encodeRecordColumns(full, 1);
    std::size_t inJson = 0;
    std::size_t inColumns = 0;
    for (const std::string& name : memberNames()) {
        const std::string key = "\"" + name + "\":";
        const std::size_t atJson = json.find(key);
        const std::size_t atColumns = columns.find(key);
        ASSERT_NE(atJson, std::string::npos) << name;
        ASSERT_NE(atColumns, std::string::npos) << name;
        EXPECT_GT(atJson, inJson) << name;
        EXPECT_GT(atColumns, inColumns) << name;
        inJson = atJson;
        inColumns = atColumns;
    }
}

}  // namespace
}  // namespace quellin
