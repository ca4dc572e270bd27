/*
 * Checks how the server comes by its port: reading one from text, telling a busy port from other
 * failures, drawing random ports and retrying until one can be listened on. The retry loop takes
 * its listen and draw functions as arguments, so fakes can script the failures and record each
 * attempt. Only the last test opens real sockets, to show that the system's own error is
 * recognised as a busy port.
 */
#include "server/listener.hpp"
#include "server/port_selection.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace quellin::server {
namespace {

TEST(UsablePort, EmptyForEveryValueThatIsNotAPort) {
    EXPECT_EQ(usablePort("8080"), 8080);
    EXPECT_EQ(usablePort("+65535"), 65535);
    // The last text is too long for a 64-bit integer, so overflow has to come out as "no port",
    // not as a wrapped number.
    for (std::string_view text : {"", "0", "65536", "-1", "abc", " 8080", "99999999999999999999"}) {
        EXPECT_FALSE(usablePort(text)) << text;
    }
}

// Strict decimal within 1..65535; PORT values that fail it are named in a
// warning by the serving phase.
TEST(UsablePort, StrictDecimalWithinRange) {
    struct Case {
        std::string_view text;
        std::optional<std::uint16_t> port;
    };
    // 9223372036854775807 is the largest signed 64-bit value and the next one no longer fits; both
    // are refused alike. Leading zeros are no reason to refuse, however many, so the last text
    // still gives 80. One sign is allowed, but it needs digits after it.
    const Case cases[] = {
        {"8080", 8080},          {"+8080", 8080},         {"08080", 8080},         {"1", 1},
        {"65535", 65535},        {"0", std::nullopt},     {"-0", std::nullopt},    {"65536", std::nullopt},
        {"-1", std::nullopt},    {"abc", std::nullopt},   {"8080x", std::nullopt}, {" 8080", std::nullopt},
        {"8080 ", std::nullopt}, {"+", std::nullopt},     {"-", std::nullopt},     {"0x1F90", std::nullopt},
        {"8080.0", std::nullopt}, {"++8080", std::nullopt}, {"9223372036854775807", std::nullopt},
        {"9223372036854775808", std::nullopt},            {"-9223372036854775808", std::nullopt},
        {"00000000000000000000000000080", 80},
    };
    for (const Case& c : cases) EXPECT_EQ(usablePort(c.text), c.port) << c.text;
}

TEST(IsAddrInUse, OnTheErrorCodeWhateverTheWording) {
    // No error at all counts as not in use, so a caller may pass a null pointer.
    EXPECT_FALSE(isAddrInUse(nullptr));
    const std::error_code inUse = std::make_error_code(std::errc::address_in_use);
    struct Case {
        std::string message;
        std::error_code code;
        bool inUse;
    };
    const Case cases[] = {
        {"listen tcp 127.0.0.1:80: bind: address already in use", inUse, true},
        {"Adresse wird bereits verwendet", inUse, true},  // a localised system's words
        {"", inUse, true},
        {"address already in use", {}, false},  // words alone decide nothing
        {"EADDRINUSE", std::make_error_code(std::errc::permission_denied), false},
        {"permission denied", std::make_error_code(std::errc::permission_denied), false},
        {"address not available", std::make_error_code(std::errc::address_not_available), false},
    };
    for (const Case& c : cases) {
        Error error{c.message, c.code};
        EXPECT_EQ(isAddrInUse(&error), c.inUse) << c.message << " / " << c.code.message();
    }
}

TEST(RandomPort, StaysWithinTheUnprivilegedRange) {
    for (int i = 0; i < 10000; ++i) {
        std::uint16_t port = drawRandomPort();
        // Only the lower bound needs a check, as a std::uint16_t cannot exceed 65535. The draws
        // are random, hence the many rounds.
        ASSERT_GE(port, 1024);
    }
}

// The attempt loop over fake sockets that record the ports tried.
struct FakeListen {
    // Points to the test's own vector, so copies of this callable still add to the same record.
    std::vector<std::uint16_t>* tried;
    int busyAttempts;
    std::string otherFailure;

    Result<std::uint16_t> operator()(std::uint16_t port) const {
        tried->push_back(port);
        // The size already includes this attempt, so it is the attempt's number counted from 1.
        // With busyAttempts 3, calls one to three fail and the fourth gets through.
        if (static_cast<int>(tried->size()) <= busyAttempts) {
            return fail("bind: address already in use", std::make_error_code(std::errc::address_in_use));
        }
        // Given no error code, so it is not taken for a busy port, whatever its words.
        if (!otherFailure.empty()) return fail(otherFailure);
        return port;
    }
};

TEST(FindFreeListener, PreferredPortFirstThenRandomPorts) {
    std::vector<std::uint16_t> tried;
    std::uint16_t next = 2000;
    // 8080, 2000 and 2001 are busy and the fourth attempt gets 2002. The draw is called only after
    // the preferred port has failed.
    auto result = findFreeListenerWith(8080, FakeListen{&tried, 3, ""}, [&] { return next++; });
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, 2002);
    EXPECT_EQ(tried, (std::vector<std::uint16_t>{8080, 2000, 2001, 2002}));
}

TEST(FindFreeListener, GivesUpAfterTwoHundredBusyPorts) {
    std::vector<std::uint16_t> tried;
    // With 1000 busy attempts the fake never succeeds, so the loop's own limit must end it. The
    // draw repeats 3000, which shows that the limit counts attempts, not different ports.
    auto result = findFreeListenerWith(8080, FakeListen{&tried, 1000, ""}, [] { return std::uint16_t{3000}; });
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "could not find a free port after 200 attempts");
    EXPECT_EQ(tried.size(), 200u);
}

TEST(FindFreeListener, AnotherFailureEndsAfterOneAttempt) {
    std::vector<std::uint16_t> tried;
    // With no busy attempts the first call fails for the other reason, and a new port would not
    // help: the draw goes unused and the reason is kept in the message.
    auto result = findFreeListenerWith(80, FakeListen{&tried, 0, "listen tcp 127.0.0.1:80: Permission denied"},
                                       [] { return std::uint16_t{3000}; });
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "could not listen on ports: listen tcp 127.0.0.1:80: Permission denied");
    EXPECT_EQ(tried.size(), 1u);
}

TEST(ListenOnLoopback, ABusyPortReadsAsAddressInUse) {
    // Port 0 lets the system pick a free port, so the test depends on no fixed number.
    auto first = listenOnLoopback(0);
    ASSERT_TRUE(first) << first.error().message;
    ASSERT_NE(first->port, 0);
    EXPECT_EQ(first->acceptor.local_endpoint().address().to_string(), "127.0.0.1");
    // `first` is still in scope and holds the port, which is what makes this attempt fail.
    auto second = listenOnLoopback(first->port);
    ASSERT_FALSE(second);
    EXPECT_TRUE(isAddrInUse(&second.error())) << second.error().message;
}

}  // namespace
}  // namespace quellin::server
