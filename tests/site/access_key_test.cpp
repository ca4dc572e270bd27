/*
 * Checks the life of the access key: how it is made, what counts as well formed, how it is
 * compared, and when the copy kept in a folder is reused or replaced. The tests on kept keys plant
 * a file, call keptAccessKey and look at both the returned key and what is left on disk. Each gets
 * an empty folder of its own, because the result depends on what the folder already holds and on
 * its permissions.
 */
#include "site/access_key.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace quellin::site {
namespace {

TEST(AccessKey, FreshKeysAreWellFormedAndDiffer) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        auto key = makeAccessKey();
        ASSERT_TRUE(key) << key.error().message;
        EXPECT_TRUE(isWellFormedKey(*key)) << *key;
        seen.insert(*key);
    }
    // A set drops duplicates, so a size of 100 means that no two keys were equal.
    EXPECT_EQ(seen.size(), 100u);
}

TEST(AccessKey, WellFormedIsSixtyFourLowerHexDigits) {
    EXPECT_TRUE(isWellFormedKey(std::string(64, '0')));
    EXPECT_TRUE(isWellFormedKey(std::string(32, 'f') + std::string(32, '9')));
    // The last two texts have the right length and fail on their final byte alone: "g" is the
    // first letter past the hex digits, and a newline read along with a key is not part of it.
    for (const std::string& text : {std::string(), std::string(63, 'a'), std::string(65, 'a'), std::string(64, 'A'),
                                    std::string(63, 'a') + "g", std::string(63, 'a') + "\n"}) {
        EXPECT_FALSE(isWellFormedKey(text)) << text;
    }
}

TEST(AccessKey, MatchOnlyOnEqualBytesAndLength) {
    const std::string key(64, 'c');
    EXPECT_TRUE(keysMatch(key, key));
    // A shorter text that agrees as far as it goes, and below a longer one that begins with the
    // whole key, must both fail.
    EXPECT_FALSE(keysMatch(std::string(63, 'c'), key));
    EXPECT_FALSE(keysMatch(key + "c", key));
    EXPECT_FALSE(keysMatch("", key));
    // The difference sits in the last byte here and in the first byte below, so a comparison that
    // skips either end is caught.
    EXPECT_FALSE(keysMatch(std::string(63, 'c') + "d", key));
    EXPECT_FALSE(keysMatch("d" + std::string(63, 'c'), key));
}

class KeptKey : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the folder's, so tests of this fixture run side by side do
        // not share a key file.
        folder = std::filesystem::temp_directory_path() /
                 ("quellin-key-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a run that was broken off may have left; a leftover key would be reused as
        // if it had just been made.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string path() const { return (folder / accessKeyFileName).string(); }
    std::filesystem::path folder;
};

TEST_F(KeptKey, MadeOnceThenReusedUntilRenewed) {
    auto first = keptAccessKey(folder.string(), KeyRenewal::KeepKey);
    ASSERT_TRUE(first) << first.error().message;
    EXPECT_EQ(keptAccessKey(folder.string(), KeyRenewal::KeepKey).value(), *first);
    auto renewed = keptAccessKey(folder.string(), KeyRenewal::NewKey);
    ASSERT_TRUE(renewed);
    EXPECT_NE(*renewed, *first);
    // The renewed key must have replaced the old one on disk, not only in the returned value.
    EXPECT_EQ(keptAccessKey(folder.string(), KeyRenewal::KeepKey).value(), *renewed);
    std::ifstream stored(path());
    std::string line;
    // getline drops the line end, so the comparison holds with or without a newline after the key.
    std::getline(stored, line);
    EXPECT_EQ(line, *renewed);
}

TEST_F(KeptKey, DamagedFileIsReplaced) {
    // Too short, the right length with wrong characters, and empty.
    for (const std::string& damaged : {std::string("short\n"), std::string(64, 'Z'), std::string()}) {
        std::ofstream(path(), std::ios::trunc) << damaged;
        // Owner-only, so that the file's mode is no reason to refuse it and the contents have to
        // be.
        std::filesystem::permissions(path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        auto key = keptAccessKey(folder.string(), KeyRenewal::KeepKey);
        ASSERT_TRUE(key);
        EXPECT_TRUE(isWellFormedKey(*key));
    }
}

#ifndef _WIN32
// A key that other accounts may have read or written, or that is no plain
// file of its own, is not used: a new one replaces it, private, in a private
// folder.
TEST_F(KeptKey, KeyOthersMayUseIsReplaced) {
    namespace fs = std::filesystem;
    // Well formed, so only the permissions or the link can be the reason to refuse it.
    const std::string planted(64, 'a');
    const auto ownerOnly = fs::perms::owner_read | fs::perms::owner_write;
    struct Case {
        const char* what;
        fs::perms folderMode;
        fs::perms fileMode;
        bool link = false;
    };
    for (const Case& c : {
             Case{"file readable by others", fs::perms::owner_all, ownerOnly | fs::perms::group_read | fs::perms::others_read},
             Case{"file writable by the group", fs::perms::owner_all, ownerOnly | fs::perms::group_write},
             Case{"folder open to others", fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec, ownerOnly},
             Case{"folder writable by the group", fs::perms::owner_all | fs::perms::group_all, ownerOnly},
             Case{"a link to a private key", fs::perms::owner_all, ownerOnly, true},
         }) {
        // Removes what the case before left. On a link this takes away the link itself, not its
        // target.
        fs::remove(path());
        const std::string target = c.link ? (folder / "elsewhere").string() : path();
        std::ofstream(target, std::ios::trunc) << planted << "\n";
        // Set outright, because the mode of a newly created file depends on the process's umask.
        fs::permissions(target, c.fileMode);
        // The target is private and holds a well-formed key, so being a link is the only thing
        // wrong with it.
        if (c.link) fs::create_symlink(target, path());
        // Set for each case, since the call in the case before is expected to have left the folder
        // private.
        fs::permissions(folder, c.folderMode);
        auto key = keptAccessKey(folder.string(), KeyRenewal::KeepKey);
        ASSERT_TRUE(key) << c.what << ": " << key.error().message;
        EXPECT_NE(*key, planted) << c.what;
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all) << c.what;
        // Needed beside the mode check below: status() follows links, and the link's private
        // target would pass it.
        EXPECT_FALSE(fs::is_symlink(path())) << c.what;
        EXPECT_EQ(fs::status(path()).permissions() & fs::perms::all, ownerOnly) << c.what;
        // The replacement must itself meet the rules; otherwise each start would make another key.
        EXPECT_EQ(keptAccessKey(folder.string(), KeyRenewal::KeepKey).value(), *key) << c.what;
    }
}
#endif

TEST_F(KeptKey, UnwritableFolderIsAnError) {
    // Two levels of the path do not exist, so no key can be stored and an error is expected
    // instead of a key that would be lost. Unlike a read-only folder, this also fails for an
    // administrator.
    auto key = keptAccessKey((folder / "missing" / "deeper").string(), KeyRenewal::KeepKey);
    EXPECT_FALSE(key);
}

}  // namespace
}  // namespace quellin::site
