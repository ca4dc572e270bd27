/*
 * Runs checkPageWrite over a table of requests and compares the refusal's status with the expected
 * one. Where the request came from is judged by the fetch metadata if present, otherwise by an
 * Origin that names this listener. The content type and the body's length are held against what
 * the route allows.
 */
#include "site/page_write.hpp"

#include <gtest/gtest.h>

namespace quellin::site {
namespace {

TEST(PageWrite, OnlyTheRoutesTypeFromThePageItselfWithinTheLimitIsTaken) {
    struct Case {
        const char* what;
        // Filled by position: fetch metadata, Origin, content type sent, listener port, body
        // length, limit, content type the route takes.
        PageWrite request;
        int status;  // 0: taken
    };
    const auto json = std::optional<std::string_view>("application/json");
    // 16384 bytes: a body of exactly that length is taken, one of 16385 gets 413.
    constexpr std::size_t limit = 16 * 1024;
    const Case cases[] = {
        {"fetch metadata says same origin", {"same-origin", std::nullopt, json, 4321, 20, limit, "application/json"}, 0},
        {"no fetch metadata, our origin", {std::nullopt, "http://127.0.0.1:4321", "Application/JSON; charset=utf-8", 4321, 20, limit, "application/json"}, 0},
        {"no fetch metadata, localhost", {std::nullopt, "http://localhost:4321", json, 4321, 20, limit, "application/json"}, 0},
        {"at the limit", {"same-origin", std::nullopt, json, 4321, limit, limit, "application/json"}, 0},
        {"another site", {"cross-site", "http://127.0.0.1:4321", json, 4321, 20, limit, "application/json"}, 403},
        {"same site, other port", {"same-site", std::nullopt, json, 4321, 20, limit, "application/json"}, 403},
        {"typed address or bookmark", {"none", std::nullopt, json, 4321, 20, limit, "application/json"}, 403},
        {"no fetch metadata, another origin", {std::nullopt, "http://127.0.0.1:9999", json, 4321, 20, limit, "application/json"}, 403},
        {"no fetch metadata, no origin", {std::nullopt, std::nullopt, json, 4321, 20, limit, "application/json"}, 403},
        {"a form's type", {"same-origin", std::nullopt, "text/plain", 4321, 20, limit, "application/json"}, 400},
        {"no type", {"same-origin", std::nullopt, std::nullopt, 4321, 20, limit, "application/json"}, 400},
        {"a removal has no body to check", {"same-origin", std::nullopt, std::nullopt, 4321, 0, 0, ""}, 0},
        {"a removal from elsewhere", {"cross-site", std::nullopt, std::nullopt, 4321, 0, 0, ""}, 403},
        {"over the limit", {"same-origin", std::nullopt, json, 4321, limit + 1, limit, "application/json"}, 413},
    };
    for (const Case& c : cases) {
        auto refusal = checkPageWrite(c.request);
        // An empty result means the request is taken, so it is mapped to the 0 of the table.
        EXPECT_EQ(refusal ? refusal->status : 0, c.status) << c.what;
        if (refusal) {
            EXPECT_FALSE(refusal->message.empty()) << c.what;
        }
    }
}

}  // namespace
}  // namespace quellin::site
