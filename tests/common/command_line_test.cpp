#include "common/command_line.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string_view>
#include <system_error>

namespace quellin {
namespace {

TEST(CommandLine, AnUnknownOptionIsAnInvalidArgumentThatNamesIt) {
    const std::array<std::string_view, 2> arguments = {"--once", "--bogus"};
    const auto options = parseCommandLine(arguments);
    ASSERT_FALSE(options);
    EXPECT_EQ(options.error().message, "unknown option --bogus");
    EXPECT_EQ(options.error().code, std::errc::invalid_argument);
}

}  // namespace
}  // namespace quellin
