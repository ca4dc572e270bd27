#include "common/error.hpp"

#include <gtest/gtest.h>

namespace quellin {
namespace {

// Callers decide on the code, whatever words were put in front of the message.
TEST(Failure, TheCodeSurvivesWrappingAndDiffersFromSystemCodes) {
    const Error cause = fail("no valid metadata found", Failure::NoMetadata).error();
    const Error wrapped = wrap("call.wav", cause);
    EXPECT_EQ(wrapped.code, Failure::NoMetadata);
    EXPECT_EQ(wrapped.message, "call.wav: no valid metadata found");
    EXPECT_NE(wrapped.code, std::errc::invalid_argument);
    EXPECT_NE(Error{}.code, Failure::NoMetadata);
    EXPECT_EQ(std::error_code(Failure::NoMetadata).message(), "no valid metadata found");
}

}  // namespace
}  // namespace quellin
