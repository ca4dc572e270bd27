/*
 * Runs cleanPath over a table of paths and compares each result exactly, naming the path that
 * fails. The rows fix how dot segments, repeated slashes and a missing leading slash come out.
 */
#include "http/path_cleaning.hpp"

#include <gtest/gtest.h>

namespace quellin::http {
namespace {

TEST(CleanPath, RemovesDotsAndRepeatedSlashesAndKeepsTrailingSlash) {
    struct Case {
        std::string_view path;
        std::string_view cleaned;
    };
    // A ".." at the root is dropped: "/files/sub/../../../etc/passwd" removes sub, then files,
    // then has nothing left to remove and gives "/etc/passwd". A final "." adds no slash, so
    // "/a/." gives "/a" but "/a/./" gives "/a/".
    const Case cases[] = {
        {"/", "/"},
        {"", "/"},
        {"/files/a.wav", "/files/a.wav"},
        {"/files/", "/files/"},
        {"//files//a.wav", "/files/a.wav"},
        {"/files/./a.wav", "/files/a.wav"},
        {"/files/../other.wav", "/other.wav"},
        {"/files/sub/../../../etc/passwd", "/etc/passwd"},
        {"/..", "/"},
        {"/../", "/"},
        {"/.", "/"},
        {"/a/.", "/a"},
        {"/a/./", "/a/"},
        {"/a/..", "/"},
        {"/a/b/..//", "/a/"},
        {"/...", "/..."},
        {"/a/..b/", "/a/..b/"},
        {"files/a.wav", "/files/a.wav"},
    };
    for (const Case& c : cases) EXPECT_EQ(cleanPath(c.path), c.cleaned) << c.path;
}

}  // namespace
}  // namespace quellin::http
