/*
 * Pairs Host header values with the listener's port and asks namesThisListener about both. A
 * loopback name or address passes with that exact port, and a value without a port passes for port
 * 80.
 */
#include "site/host_check.hpp"

#include <string_view>

#include <gtest/gtest.h>

namespace quellin::site {
namespace {

TEST(HostCheck, AcceptsOnlyNamesOfThisListener) {
    EXPECT_TRUE(namesThisListener("127.0.0.1:4321", 4321));
    EXPECT_TRUE(namesThisListener("localhost:4321", 4321));
    EXPECT_TRUE(namesThisListener("LocalHost:4321", 4321));
    EXPECT_TRUE(namesThisListener("localhost", 80));
    EXPECT_TRUE(namesThisListener("127.0.0.1", 80));
    EXPECT_TRUE(namesThisListener("127.0.0.1:80", 80));

    // The first two fail because a missing port counts as 80, not 4321.
    for (std::string_view host : {"localhost", "127.0.0.1", "evil.example:4321", "localhost:4322", "localhost:04321",
                                  "localhost:", "", ":4321", "127.0.0.2:4321", "localhost.:4321",
                                  "[::1]:4321", "localhost:4321:4321", "evil.localhost:4321"}) {
        EXPECT_FALSE(namesThisListener(host, 4321)) << host;
    }
}

}  // namespace
}  // namespace quellin::site
