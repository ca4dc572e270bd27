/*
 * Covers the listed form of names that are not valid UTF-8, and the map realNamesOf builds from
 * that form back to the file's own name. The bad bytes here turn into one U+FFFD apiece, so
 * different names can end up with the same listed form.
 */
#include "site/real_names.hpp"

#include <gtest/gtest.h>

namespace quellin::site {
namespace {

Record named(std::string name) {
    Record record;
    record.Filename = std::move(name);
    return record;
}

TEST(ListedName, InvalidBytesBecomeReplacementCharacters) {
    struct Case {
        std::string name;
        std::string listed;
    };
    const Case cases[] = {
        {"a.wav", "a.wav"},
        {"تماس.wav", "تماس.wav"},
        {"\xE4\xE1 1.wav", "\xEF\xBF\xBD\xEF\xBF\xBD 1.wav"},
        {"x\xC3.wav", "x\xEF\xBF\xBD.wav"},          // cut-short sequence
        {"\xC0\xAF.wav", "\xEF\xBF\xBD\xEF\xBF\xBD.wav"},  // over-long form
        {"sub/\xFF.mp3", "sub/\xEF\xBF\xBD.mp3"},
    };
    for (const Case& c : cases) EXPECT_EQ(asListedName(c.name), c.listed) << c.name;
}

TEST(RealNames, OnlyNamesThatChangeAndAreNotShared) {
    const std::vector<Record> records{named("a.wav"), named("\xE4 1.wav"), named("\xE5 2.wav"), named("\xE6 2.wav"),
                              named("\xE7 3.wav"), named("\xE7 3.wav")};
    RealNames names = realNamesOf(records);
    // Six records leave two entries: a.wav is listed unchanged, \xE5 and \xE6 collide on one
    // listed name, and the two \xE7 records share an entry.
    EXPECT_EQ(names.size(), 2u);
    EXPECT_EQ(names.at("\xEF\xBF\xBD 1.wav"), "\xE4 1.wav");
    EXPECT_EQ(names.at("\xEF\xBF\xBD 3.wav"), "\xE7 3.wav");  // the same file listed twice
    EXPECT_FALSE(names.contains("\xEF\xBF\xBD 2.wav"));        // two files: neither is guessed
    EXPECT_FALSE(names.contains("a.wav"));
}

}  // namespace
}  // namespace quellin::site
