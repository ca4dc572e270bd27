#include "platform/hmac_sha256.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quellin::platform {
namespace {

std::string hex(const HmacSha256& mac) {
    std::string text;
    for (unsigned char byte : mac) {
        text += "0123456789abcdef"[byte >> 4];
        text += "0123456789abcdef"[byte & 15];
    }
    return text;
}

// Known answers of RFC 4231: a short key, a key longer than the block (it is
// hashed first) and bytes that are not text.
TEST(HmacSha256, KnownAnswers) {
    const struct {
        std::string key;
        std::string message;
        std::string expected;
    } cases[] = {
        {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {std::string(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {std::string(20, '\xaa'), std::string(50, '\xdd'),
         "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
    };
    for (const auto& c : cases) {
        auto mac = hmacSha256(c.key, c.message);
        ASSERT_TRUE(mac) << mac.error().message;
        EXPECT_EQ(hex(*mac), c.expected) << c.message;
    }
}

}  // namespace
}  // namespace quellin::platform
