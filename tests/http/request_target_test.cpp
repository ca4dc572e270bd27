/*
 * Gives parseRequestTarget a table of targets and checks how it splits them into form, authority,
 * path and query. A second list holds targets it must refuse, among them fragments, user names in
 * the authority, blanks and control characters.
 */
#include "http/request_target.hpp"

#include <gtest/gtest.h>

namespace quellin::http {
namespace {

TEST(RequestTarget, SplitsTheFormsAServerMustAccept) {
    struct Case {
        std::string_view target;
        TargetForm form;
        std::string_view authority;
        std::string_view path;
        std::string_view query;
        bool hasQuery;
    };
    // The first "?" ends the path and later ones belong to the query, so "/a?b?c" gives "/a" and
    // "b?c". hasQuery tells "/a?" from "/a", whose query is empty as well. An absolute target
    // without a path gets "/", and its scheme matches in either case.
    const Case cases[] = {
        {"/", TargetForm::Origin, "", "/", "", false},
        {"/api/records?x=1", TargetForm::Origin, "", "/api/records", "x=1", true},
        {"/a?b?c", TargetForm::Origin, "", "/a", "b?c", true},
        {"/a?", TargetForm::Origin, "", "/a", "", true},
        {"*", TargetForm::Asterisk, "", "*", "", false},
        {"http://127.0.0.1:4321/files/a.wav?t=1", TargetForm::Absolute, "127.0.0.1:4321", "/files/a.wav", "t=1",
         true},
        {"HTTP://localhost:4321", TargetForm::Absolute, "localhost:4321", "/", "", false},
        {"http://localhost:4321?q", TargetForm::Absolute, "localhost:4321", "/", "q", true},
    };
    for (const Case& c : cases) {
        auto target = parseRequestTarget(c.target);
        ASSERT_TRUE(target) << c.target;
        EXPECT_EQ(target->form, c.form) << c.target;
        EXPECT_EQ(target->authority, c.authority) << c.target;
        EXPECT_EQ(target->path, c.path) << c.target;
        EXPECT_EQ(target->query, c.query) << c.target;
        EXPECT_EQ(target->hasQuery, c.hasQuery) << c.target;
    }
}

TEST(RequestTarget, RefusesEverythingElse) {
    // The view with the NUL is given its length of 4. Built from the bare literal it would end at
    // "/a" and no longer test the NUL.
    const std::string_view targets[] = {"", "files/a.wav", "127.0.0.1:4321", "https://localhost:4321/", "http://",
                                    "http:///x", "http://user@localhost:4321/", "/a#frag", "/a b", "/a\tb",
                                    std::string_view("/a\0b", 4), "/a\x7f", "ftp://localhost/"};
    for (std::string_view target : targets) {
        EXPECT_FALSE(parseRequestTarget(target)) << target;
    }
}

}  // namespace
}  // namespace quellin::http
