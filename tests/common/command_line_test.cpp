/*
 * Checks that parseCommandLine gives either the options or an error with the code
 * invalid_argument. The settle time is tried at both ends of its range and with values that are no
 * whole number.
 */
#include "common/command_line.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string_view>
#include <vector>
#include <system_error>

namespace quellin {
namespace {

TEST(CommandLine, AnUnknownOptionIsAnInvalidArgumentThatNamesIt) {
    // The known option comes first, so the message has to name the argument at fault and not
    // simply the first one.
    const std::array<std::string_view, 2> arguments = {"--once", "--bogus"};
    const auto options = parseCommandLine(arguments);
    ASSERT_FALSE(options);
    EXPECT_EQ(options.error().message, "unknown option --bogus");
    EXPECT_EQ(options.error().code, std::errc::invalid_argument);
}

TEST(CommandLine, SettleTakesWholeSecondsUpToADay) {
    struct Case {
        std::vector<std::string_view> arguments;
        std::optional<std::int64_t> seconds;  // nothing: refused
    };
    // A day has 86400 seconds, so that value is the last one taken and 86401 the first one
    // refused. An option name after --settle does not count as its value.
    const std::vector<Case> cases{
        {{}, defaultSettleSeconds},
        {{"--settle", "0"}, 0},
        {{"--settle", "30", "--once"}, 30},
        {{"--settle", "86400"}, 86400},
        {{"--settle", "86401"}, std::nullopt},
        {{"--settle", "-1"}, std::nullopt},
        {{"--settle", "1.5"}, std::nullopt},
        {{"--settle", ""}, std::nullopt},
        {{"--settle"}, std::nullopt},
        {{"--settle", "--once"}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto options = parseCommandLine(c.arguments);
        // Must stop the test on a mismatch: the next line reads *c.seconds as soon as options
        // holds a value.
        ASSERT_EQ(options.has_value(), c.seconds.has_value()) << testing::PrintToString(c.arguments);
        if (options) EXPECT_EQ(options->settleSeconds, *c.seconds);
        else EXPECT_EQ(options.error().code, std::errc::invalid_argument);
    }
    EXPECT_NE(commandLineUsage().find("--settle SECONDS"), std::string::npos);
}

}  // namespace
}  // namespace quellin
