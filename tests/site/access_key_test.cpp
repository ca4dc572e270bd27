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
    EXPECT_EQ(seen.size(), 100u);
}

TEST(AccessKey, WellFormedIsSixtyFourLowerHexDigits) {
    EXPECT_TRUE(isWellFormedKey(std::string(64, '0')));
    EXPECT_TRUE(isWellFormedKey(std::string(32, 'f') + std::string(32, '9')));
    for (const std::string& text : {std::string(), std::string(63, 'a'), std::string(65, 'a'), std::string(64, 'A'),
                                    std::string(63, 'a') + "g", std::string(63, 'a') + "\n"}) {
        EXPECT_FALSE(isWellFormedKey(text)) << text;
    }
}

TEST(AccessKey, MatchOnlyOnEqualBytesAndLength) {
    const std::string key(64, 'c');
    EXPECT_TRUE(keysMatch(key, key));
    EXPECT_FALSE(keysMatch(std::string(63, 'c'), key));
    EXPECT_FALSE(keysMatch(key + "c", key));
    EXPECT_FALSE(keysMatch("", key));
    EXPECT_FALSE(keysMatch(std::string(63, 'c') + "d", key));
    EXPECT_FALSE(keysMatch("d" + std::string(63, 'c'), key));
}

class KeptKey : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("quellin-key-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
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
    EXPECT_EQ(keptAccessKey(folder.string(), KeyRenewal::KeepKey).value(), *renewed);
    std::ifstream stored(path());
    std::string line;
    std::getline(stored, line);
    EXPECT_EQ(line, *renewed);
}

TEST_F(KeptKey, DamagedFileIsReplaced) {
    for (const std::string& damaged : {std::string("short\n"), std::string(64, 'Z'), std::string()}) {
        std::ofstream(path(), std::ios::trunc) << damaged;
        auto key = keptAccessKey(folder.string(), KeyRenewal::KeepKey);
        ASSERT_TRUE(key);
        EXPECT_TRUE(isWellFormedKey(*key));
    }
}

TEST_F(KeptKey, UnwritableFolderIsAnError) {
    auto key = keptAccessKey((folder / "missing" / "deeper").string(), KeyRenewal::KeepKey);
    EXPECT_FALSE(key);
}

}  // namespace
}  // namespace quellin::site
