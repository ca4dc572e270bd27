/*
 * Checks two ways to tell whether a file lies inside a folder. pathLiesIn compares strings and is
 * told the separator, so the rows in Windows form need no Windows. liesInWorkingFolder judges an
 * open file and is tried with real links that lead inside and outside.
 */
#include "platform/file_location.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/in_temporary_folder.hpp"

namespace quellin::platform {
namespace {

TEST(PathLiesIn, WholeNamesOnly) {
    struct Case {
        const char* path;
        const char* folder;
        char separator;
        bool inside;
    };
    // A common prefix is not enough: "/music2/a.wav" begins with "/music", but a "2" follows where
    // the separator should be. A folder such as "/" already ends in its separator. The folder
    // itself counts as inside, and an empty folder name holds nothing.
    const Case cases[] = {
        {"/music/a.wav", "/music", '/', true},
        {"/music/sub/a.wav", "/music", '/', true},
        {"/music", "/music", '/', true},
        {"/music2/a.wav", "/music", '/', false},  // a longer name, not a sub-folder
        {"/mus", "/music", '/', false},
        {"/etc/passwd", "/music", '/', false},
        {"/etc/passwd", "/", '/', true},  // served from the root, everything lies inside
        {"\\\\?\\C:\\calls\\a.wav", "\\\\?\\C:\\calls", '\\', true},
        {"\\\\?\\C:\\calls2\\a.wav", "\\\\?\\C:\\calls", '\\', false},
        {"\\\\?\\D:\\a.wav", "\\\\?\\D:\\", '\\', true},
        {"/music/a.wav", "", '/', false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pathLiesIn(c.path, c.folder, c.separator), c.inside) << c.path << " in " << c.folder;
    }
}

#ifndef _WIN32
// Links are made freely on POSIX systems only.
using WorkingFolderLinks = InTemporaryFolder;

TEST_F(WorkingFolderLinks, AreFollowedToWhereTheyLead) {
    namespace fs = std::filesystem;
    // A neighbour of the temporary folder whose name begins with the same text, so a bare prefix
    // comparison would take far.wav for a file inside.
    const fs::path outside = folder_.string() + "-outside";
    fs::create_directory(outside);
    std::ofstream(outside / "far.wav") << "far";
    // Relative names land in the working folder, the same one that liesInWorkingFolder judges by.
    std::ofstream("near.wav") << "near";
    fs::create_directory("sub");
    std::ofstream("sub/deep.wav") << "deep";
    fs::create_symlink("near.wav", "to-near.wav");
    // A relative link is resolved from the folder that holds it, so this one leads from sub back
    // to near.wav.
    fs::create_symlink("../near.wav", "sub/up.wav");
    fs::create_symlink(outside / "far.wav", "to-far.wav");
    fs::create_symlink(outside, "linked");
    // linked/far.wav is an ordinary file behind a linked folder, so a look at the last name alone
    // would miss the link.
    const std::pair<const char*, bool> cases[] = {
        {"near.wav", true},    {"sub/deep.wav", true},     {"to-near.wav", true}, {"sub/up.wav", true},
        {"to-far.wav", false}, {"linked/far.wav", false},
    };
    for (const auto& [name, inside] : cases) {
        auto file = ReadableFile::open(name);
        ASSERT_TRUE(file) << name;
        auto lies = liesInWorkingFolder(*file, name);
        ASSERT_TRUE(lies) << name << ": " << lies.error().message;
        EXPECT_EQ(*lies, inside) << name;
    }
    // This folder lies beside folder_ and not in it, so it is removed here.
    fs::remove_all(outside);
}
#endif

}  // namespace
}  // namespace quellin::platform
