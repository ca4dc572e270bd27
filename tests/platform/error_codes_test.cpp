// Failures of the platform layer carry the system's code, so that callers
// decide by the code and not by the wording of the message.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <string>
#include <system_error>

#include "common/error.hpp"
#include "platform/directory.hpp"
#include "platform/file_status.hpp"
#include "platform/launcher.hpp"
#include "platform/local_time.hpp"

namespace quellin::platform {
namespace {

// Takes the error out of a result that must have failed. An unexpected success is recorded as a
// test failure and gives a default Error, so the table is still built and the other rows are
// checked.
template <class T>
Error errorOf(const Result<T>& result) {
    EXPECT_FALSE(result.has_value());
    return result ? Error{} : result.error();
}

TEST(PlatformErrors, CarryTheSystemCodeBesideTheText) {
    const std::string file = testing::TempDir() + "quellin-plain-file";
    // The stream is a temporary, so the file is written and closed before the table below uses it
    // as a folder.
    std::ofstream(file) << "x";
    struct Case {
        const char* what;
        Error error;
        std::errc code;
        std::string message;
    };
    // Building the list makes the calls, so the errors are gathered before the first comparison.
    // The relative names are looked up from the working folder, where nothing may bear them. The
    // last row passes the largest 64-bit value, which must be refused and not wrapped into some
    // other time.
    for (const Case& c : std::initializer_list<Case>{
             {"missing folder", errorOf(listDirectory("no-such-folder")), std::errc::no_such_file_or_directory,
              "open no-such-folder: No such file or directory"},
             {"file as folder", errorOf(listDirectory(file)), std::errc::not_a_directory,
              "open " + file + ": Not a directory"},
             {"missing file", errorOf(fileStatus("no-such-file")), std::errc::no_such_file_or_directory,
              "stat no-such-file: No such file or directory"},
             {"no launcher", errorOf(findLauncher("no-such-program", "/nonexistent")),
              std::errc::no_such_file_or_directory, "\"no-such-program\" not found in any folder of PATH"},
             {"instant out of range", errorOf(toLocalTime(std::numeric_limits<std::int64_t>::max())),
              std::errc::value_too_large, "time out of range"},
         }) {
        // Code and text are compared apart, so a changed wording does not hide whether the code
        // still holds.
        EXPECT_EQ(c.error.code, c.code) << c.what << ": " << c.error.message;
        EXPECT_EQ(c.error.message, c.message) << c.what;
    }
}

}  // namespace
}  // namespace quellin::platform
