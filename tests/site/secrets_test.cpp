// Tickets, session tokens and media signatures: what is taken and what is
// refused, with a clock the tests move.
#include <gtest/gtest.h>

#include <set>

#include "site/media_signature.hpp"
#include "site/session_token.hpp"
#include "site/ticket_store.hpp"

namespace quellin::site {
namespace {

const std::string key(64, 'a');
// Differs from key in its last digit alone, so refusing it shows that the end of the key counts
// too.
const std::string otherKey = std::string(63, 'a') + "b";

// The byte at `at` changed to another hex digit.
std::string altered(std::string text, std::size_t at) {
    // The result differs from the input whatever the digit was, and it is still a hex digit, so a
    // refusal comes from the value and not from its form.
    text[at] = text[at] == '0' ? '1' : '0';
    return text;
}

// The function handed to the store keeps a pointer to this object, so the clock must be declared
// before the store and outlive it.
struct MovedClock {
    std::chrono::steady_clock::time_point now{};
    TicketStore::Clock clock() {
        return [this] { return now; };
    }
};

TEST(TicketStore, ATicketIsTakenOnceWithinItsMinute) {
    MovedClock time;
    TicketStore tickets(time.clock());
    auto first = tickets.issue();
    auto second = tickets.issue();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->size(), 32u);
    EXPECT_NE(*first, *second);
    // Failed attempts must not use up the ticket: the right one is still taken after these three.
    EXPECT_FALSE(tickets.redeem(altered(*first, 5)));
    EXPECT_FALSE(tickets.redeem(first->substr(0, 31)));
    EXPECT_FALSE(tickets.redeem(""));
    EXPECT_TRUE(tickets.redeem(*first));
    EXPECT_FALSE(tickets.redeem(*first)) << "used twice";

    time.now += std::chrono::seconds(59);
    EXPECT_TRUE(tickets.redeem(*second));
    auto late = tickets.issue();
    // late was issued at second 59 and is tried at 119, exactly 60 seconds old, which is already
    // too old; second was taken at 59.
    time.now += std::chrono::seconds(60);
    EXPECT_FALSE(tickets.redeem(*late)) << "expired";
    auto fresh = tickets.issue();
    EXPECT_TRUE(tickets.redeem(*fresh));
}

TEST(TicketStore, OnlyTheNewestAreKept) {
    MovedClock time;
    TicketStore tickets(time.clock());
    std::vector<std::string> issued;
    // The clock stands still here, so the first three tickets are dropped for their number and not
    // for their age.
    for (std::size_t i = 0; i < TicketStore::capacity + 3; ++i) issued.push_back(*tickets.issue());
    EXPECT_EQ(std::set<std::string>(issued.begin(), issued.end()).size(), issued.size());
    for (std::size_t i = 0; i < 3; ++i) EXPECT_FALSE(tickets.redeem(issued[i])) << i;
    for (std::size_t i = 3; i < issued.size(); ++i) EXPECT_TRUE(tickets.redeem(issued[i])) << i;
}

TEST(SessionToken, OnlyTokensOfTheKeyAreValid) {
    auto token = makeSessionToken(key);
    ASSERT_TRUE(token);
    // 32 digits of id, a dot and 64 digits of mac, 97 characters in all.
    ASSERT_EQ(token->size(), 32u + 1 + 64);
    EXPECT_NE(*makeSessionToken(key), *token);
    const std::string id = token->substr(0, 32);
    // Position 3 lies in the id and position 40 in the mac, which starts at 33. The row without a
    // dot gets an extra "0" to keep the length at 97, so its length cannot be what refuses it.
    const struct {
        const char* label;
        std::string token;
        bool valid;
    } cases[] = {
        {"as made", *token, true},
        {"made again from its id", *sessionToken(id, key), true},
        {"another key", *sessionToken(id, otherKey), false},
        {"mac altered", altered(*token, 40), false},
        {"id altered", altered(*token, 3), false},
        {"mac cut", token->substr(0, token->size() - 1), false},
        {"mac longer", *token + "0", false},
        {"upper case", id + "." + std::string(64, 'A'), false},
        {"no dot", id + token->substr(33) + "0", false},
        {"empty", "", false},
        {"the key itself", key, false},
    };
    for (const auto& c : cases) EXPECT_EQ(isValidSessionToken(c.token, key), c.valid) << c.label;
}

TEST(MediaSignature, ValidForItsPathUntilItsExpiry) {
    const std::int64_t now = 1'800'000'000;
    const std::string token = *makeSessionToken(key);
    const std::string id = token.substr(0, 32);
    // The mac is keyed with the session token, not with the key. The check is given only the key,
    // yet it must tell the two apart: a signature made with the key itself is refused.
    const auto sign = [&](std::string_view path, std::int64_t expiry, const std::string& by) {
        return id + "." + std::to_string(expiry) + "." + *mediaMac(by, path, expiry);
    };
    const std::string good = sign("/files/a b.wav", now + 600, token);
    // The expiry may lie from now up to now + longestSignatureSeconds, both ends included.
    // good.substr(33) starts at the expiry's first digit, so the row with the leading zero holds
    // the same number and the same mac; it is refused for how the number is written.
    const struct {
        const char* label;
        std::string signature;
        std::string path;
        bool valid;
    } cases[] = {
        {"as signed", good, "/files/a b.wav", true},
        {"another path", good, "/files/a b.mp3", false},
        {"the path escaped", good, "/files/a%20b.wav", false},
        {"the same file to play", good, "/play/a b.wav", false},
        {"expiring now", sign("/x", now, token), "/x", true},
        {"expired", sign("/x", now - 1, token), "/x", false},
        {"the longest life", sign("/x", now + longestSignatureSeconds, token), "/x", true},
        {"beyond the longest life", sign("/x", now + longestSignatureSeconds + 1, token), "/x", false},
        {"expiry changed", id + "." + std::to_string(now + 601) + good.substr(good.rfind('.')), "/files/a b.wav", false},
        {"expiry with a leading zero", id + ".0" + good.substr(33), "/files/a b.wav", false},
        {"mac altered", altered(good, good.size() - 2), "/files/a b.wav", false},
        {"signed by another key's token", sign("/x", now + 60, *sessionToken(id, otherKey)), "/x", false},
        {"signed by the key", sign("/x", now + 60, key), "/x", false},
        {"no expiry", id + "." + good.substr(good.rfind('.') + 1), "/files/a b.wav", false},
        {"empty", "", "/x", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isValidMediaSignature(c.signature, c.path, key, now), c.valid) << c.label;
}

}  // namespace
}  // namespace quellin::site
