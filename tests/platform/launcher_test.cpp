/*
 * Checks how findLauncher searches a PATH-like string for a program. The fixture builds a scratch
 * tree with executables inside and outside a work folder and makes that folder current. A match in
 * an absolute folder elsewhere must be returned, while one in or below the working folder must be
 * refused with a message of its own.
 */
#include "platform/launcher.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace quellin::platform {
namespace {

namespace fs = std::filesystem;

// A scratch tree with an executable "opener" in some folders; the test runs
// with the working folder set to `work`.
class FindLauncher : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs that run at the same time out of each other's tree.
        root = fs::temp_directory_path() / ("quellin-launcher-" + std::to_string(::getpid()));
        fs::create_directories(root / "bin");
        fs::create_directories(root / "empty");
        fs::create_directories(root / "work" / "sub");
        makeExecutable(root / "bin" / "opener");
        makeExecutable(root / "work" / "opener");
        makeExecutable(root / "work" / "sub" / "opener");
        fs::create_directories(root / "dirbin" / "opener");  // a folder is no program
        previous = fs::current_path();
        fs::current_path(root / "work");
    }
    void TearDown() override {
        // The working folder lies inside root, so the process has to leave it before the tree is
        // deleted.
        fs::current_path(previous);
        fs::remove_all(root);
    }
    static void makeExecutable(const fs::path& path) {
        std::ofstream(path) << "#!/bin/sh\nexit 0\n";
        // A file made through a stream has no execute bit, so the permissions are set afterwards.
        fs::permissions(path, fs::perms::owner_all);
    }

    fs::path root;
    fs::path previous;
};

TEST_F(FindLauncher, FindsTheFirstAbsoluteMatch) {
    std::string bin = (root / "bin").string();
    // The search has to pass over empty, which holds nothing, and dirbin, where opener is a
    // folder, before it reaches bin.
    std::string searchPath = (root / "empty").string() + ":" + (root / "dirbin").string() + ":" + bin;
    auto found = findLauncher("opener", searchPath);
    ASSERT_TRUE(found) << found.error().message;
    EXPECT_EQ(*found, bin + "/opener");
}

TEST_F(FindLauncher, NeverTakesOneFromTheWorkingFolder) {
    std::string bin = (root / "bin").string();
    std::string work = (root / "work").string();
    // "." and an empty entry both mean the working folder, "sub" is relative to it, and
    // work/../work is absolute but leads back there. In all but the last string bin follows with a
    // good opener, yet the search must fail at the first hit and not go on to it.
    for (const std::string& searchPath : {std::string(".:") + bin, ":" + bin, bin.substr(0, 0) + "sub:" + bin,
                                          work + ":" + bin, work + "/../work:" + bin, std::string("")}) {
        auto found = findLauncher("opener", searchPath);
        ASSERT_FALSE(found) << searchPath;
        EXPECT_NE(found.error().message.find("working folder"), std::string::npos) << found.error().message;
    }
}

TEST_F(FindLauncher, ReportsAMissingLauncher) {
    auto found = findLauncher("opener", (root / "empty").string());
    ASSERT_FALSE(found);
    // The working folder has an opener too, but it is not in this search path, so the plain
    // message is expected.
    EXPECT_EQ(found.error().message, "\"opener\" not found in any folder of PATH");
    EXPECT_FALSE(findLauncher("missing", (root / "bin").string() + ":."));
}

}  // namespace
}  // namespace quellin::platform
