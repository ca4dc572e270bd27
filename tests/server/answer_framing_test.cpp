/*
 * Pins down, without a socket, what the server decides from a request and its answer: whether the
 * connection stays open, which Connection field is sent, whether 100 Continue is due and whether a
 * body follows. The requests are built in memory and passed straight to the framing functions.
 * settleConnection has two results, its return value and the field it leaves in the response, so
 * the response is read only after the call.
 */
#include "server/answer_framing.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quellin::server {
namespace {

namespace beast_http = boost::beast::http;

TEST(SettleConnection, KeptOpenOnlyWhenClientAndAnswerAllowIt) {
    struct Case {
        const char* label;
        unsigned version;
        const char* connectionField;  // the request's, or nullptr
        int status;
        http::ConnectionAfter answerWants;
        AfterAnswer after;
        // A kept 1.1 connection needs no field because staying open is that version's default,
        // while a kept 1.0 connection must say so. Every case that closes announces it.
        const char* sentField;  // the answer's Connection field, or nullptr
    };
    const Case cases[] = {
        {"1.1 default", 11, nullptr, 200, http::ConnectionAfter::KeepOpen, AfterAnswer::KeepOpen, nullptr},
        {"1.1 asks to close", 11, "close", 200, http::ConnectionAfter::KeepOpen, AfterAnswer::Close, "close"},
        {"error answer", 11, nullptr, 404, http::ConnectionAfter::KeepOpen, AfterAnswer::Close, "close"},
        {"answer ends it", 11, nullptr, 200, http::ConnectionAfter::Close, AfterAnswer::Close, "close"},
        {"1.0 default", 10, nullptr, 200, http::ConnectionAfter::KeepOpen, AfterAnswer::Close, "close"},
        {"1.0 keep-alive", 10, "keep-alive", 200, http::ConnectionAfter::KeepOpen, AfterAnswer::KeepOpen,
         "keep-alive"},
    };
    for (const Case& c : cases) {
        ReadRequest request;
        request.version(c.version);
        // Setting the field only when there is one keeps "no Connection field" apart from an empty
        // one.
        if (c.connectionField) request.set(beast_http::field::connection, c.connectionField);
        http::Response response;
        response.status = c.status;
        response.connection = c.answerWants;
        EXPECT_EQ(settleConnection(request, response), c.after) << c.label;
        const std::string* sent = response.find("Connection");
        // Both sides become strings: two char pointers would be compared by address, and a
        // std::string must not be built from nullptr.
        EXPECT_EQ(sent ? sent->c_str() : std::string("<none>"), std::string(c.sentField ? c.sentField : "<none>"))
            << c.label;
    }
}

TEST(AnswerFraming, ContinueOnlyForHttp11AndHeadWithoutBody) {
    RequestHead request;
    request.version(11);
    request.set(beast_http::field::expect, "100-Continue");
    EXPECT_TRUE(expectsContinue(request));
    // The Expect field is still set, so the version alone turns the answer to false.
    request.version(10);
    EXPECT_FALSE(expectsContinue(request));
    request.method(beast_http::verb::head);
    EXPECT_EQ(bodyTransferFor(request), http::BodyTransfer::HeadOnly);
    request.method(beast_http::verb::get);
    EXPECT_EQ(bodyTransferFor(request), http::BodyTransfer::Send);
}

}  // namespace
}  // namespace quellin::server
