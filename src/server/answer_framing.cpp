/*
 * Frames an answer from the request's version, method and fields; the functions keep no state
 * between calls, and settleConnection alone changes the response.
 */
#include "server/answer_framing.hpp"

#include <string_view>

#include "text/ascii.hpp"

namespace quellin::server {
namespace beast_http = boost::beast::http;

// Holds for version 11 (HTTP/1.1) only: a 1.0 request carrying the field gets false.
bool expectsContinue(const RequestHead& request) {
    auto expect = request.find(beast_http::field::expect);
    return request.version() == 11 && expect != request.end() &&
           equalsIgnoringCase(std::string_view(expect->value().data(), expect->value().size()), "100-continue");
}

http::BodyTransfer bodyTransferFor(const RequestHead& request) {
    return request.method() == beast_http::verb::head ? http::BodyTransfer::HeadOnly : http::BodyTransfer::Send;
}

AfterAnswer settleConnection(const ReadRequest& request, http::Response& response) {
    const bool keepAlive =
        request.keep_alive() && response.connection == http::ConnectionAfter::KeepOpen && response.status < 400;
    // HTTP/1.1 stays open by default, so keeping it open needs no field; 1.0 closes unless told
    // otherwise.
    if (!keepAlive) {
        response.add("Connection", "close");
    } else if (request.version() == 10) {
        response.add("Connection", "keep-alive");
    }
    return keepAlive ? AfterAnswer::KeepOpen : AfterAnswer::Close;
}

}  // namespace quellin::server
