#pragma once
// What a request head decides about the exchange around its answer: a
// "100 Continue" before its body, a body or none (HEAD), and whether the
// connection stays open afterwards.
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include "http/response.hpp"
#include "http/response_writer.hpp"
#include "server/handler.hpp"

namespace quellin::server {

enum class AfterAnswer { KeepOpen, Close };

// A request as read: its head, and its body (read and dropped).
using ReadRequest = boost::beast::http::request<boost::beast::http::string_body>;

bool expectsContinue(const RequestHead& request);

http::BodyTransfer bodyTransferFor(const RequestHead& request);

// Keep-alive only when the client and the answer both allow it and the
// answer is no error: a client that sends what cannot be served gets no
// second try on that connection. Adds the Connection field that says so.
AfterAnswer settleConnection(const ReadRequest& request, http::Response& response);

}  // namespace quellin::server
