/*
 * Checks how a failure nobody caught becomes one line on standard error and exit status 1. The
 * first tests call the formatting and reporting functions directly, within the test process. The
 * death tests let a child process really end, by an exception leaving a thread, by std::terminate
 * or by endOnEscapedFailure, and compare its whole error output.
 */
#include "common/escaped_failure.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

namespace quellin {
namespace {

// Not derived from std::exception, so there is no what() to quote and the line ends without a
// reason.
struct NotAnException {};

TEST(EscapedFailure, NamesWhatEscapedInOneLine) {
    struct Case {
        std::exception_ptr failure;
        std::string line;
    };
    // bad_array_new_length derives from bad_alloc and so gets the same line. Other standard
    // exceptions add their what() text after the colon.
    for (const Case& c : std::initializer_list<Case>{
             {std::make_exception_ptr(std::bad_alloc()), "\u274C out of memory"},
             {std::make_exception_ptr(std::bad_array_new_length()), "\u274C out of memory"},
             {std::make_exception_ptr(std::runtime_error("disk on fire")), "\u274C unexpected failure: disk on fire"},
             {std::make_exception_ptr(NotAnException{}), "\u274C unexpected failure"},
         }) {
        EXPECT_EQ(escapedFailureLine(c.failure), c.line);
    }
}

TEST(EscapedFailure, ReportingWritesTheLineToStandardErrorAndGivesStatusOne) {
    testing::internal::CaptureStderr();
    const int status = reportEscapedFailure(std::make_exception_ptr(std::bad_alloc()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\u274C out of memory\n");
    EXPECT_EQ(status, 1);
}

// The runtime's own handler aborts with "terminate called ..."; ours ends
// with the one line and status 1, whichever thread the failure escaped from.
TEST(EscapedFailureDeathTest, AFailureEscapingAThreadEndsTheProcessWithOneLine) {
    // In this style the child starts the test program afresh instead of going on from a bare fork,
    // which matters for a statement that starts threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The handler is installed inside the statement, so only the child gets it and the test
    // process keeps its own. The pattern is anchored at both ends: any further output, such as the
    // runtime's own message, would fail the match.
    EXPECT_EXIT(
        {
            reportEscapesOnTerminate();
            std::thread([] { throw std::bad_alloc(); }).join();
        },
        testing::ExitedWithCode(1), "^\u274C out of memory\n$");
    EXPECT_EXIT(
        {
            reportEscapesOnTerminate();
            std::thread([] { throw std::length_error("vector too long"); }).join();
        },
        testing::ExitedWithCode(1), "^\u274C unexpected failure: vector too long\n$");
}

TEST(EscapedFailureDeathTest, TheHookRunsBeforeTheEnd) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // No exception is in flight when std::terminate is called directly, so the line carries no
    // reason. The hook's text follows the line, which fixes the order: report first, then hook.
    EXPECT_EXIT(
        {
            reportEscapesOnTerminate([] { std::fputs("held\n", stderr); });
            std::terminate();
        },
        testing::ExitedWithCode(1), "^\u274C unexpected failure\nheld\n$");
}

// Where nothing may be thrown on (inside std::call_once), a failure is ended
// where it is caught, with the same line and the hook.
TEST(EscapedFailureDeathTest, AFailureEndedWhereItIsCaughtGivesTheSameLine) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            reportEscapesOnTerminate([] { std::fputs("held\n", stderr); });
            std::once_flag once;
            std::thread([&once] {
                std::call_once(once, [] {
                    try {
                        throw std::bad_alloc();
                    } catch (...) {
                        // The exception has to be taken inside the handler, where it is still the
                        // current one. The call must not return, or call_once would finish as if
                        // the work had been done.
                        endOnEscapedFailure(std::current_exception());
                    }
                });
            }).join();
        },
        testing::ExitedWithCode(1), "^\u274C out of memory\nheld\n$");
}

}  // namespace
}  // namespace quellin
