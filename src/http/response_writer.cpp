/*
 * Turns a Response into the text that precedes its body. The response's own fields go first, then
 * defaults for those it did not set, then Date and Content-Length, and an empty line ends the
 * head. Values are written as given, without escaping.
 */
#include "http/response_writer.hpp"

#include <boost/beast/http/status.hpp>

#include "common/wall_clock.hpp"
#include "http/http_date.hpp"

namespace quellin::http {
namespace {

void appendField(std::string& head, std::string_view name, std::string_view value) {
    head += name;
    head += ": ";
    head += value;
    head += "\r\n";
}

}  // namespace

std::string serializeHead(const Response& response, std::string_view date) {
    auto reason = boost::beast::http::obsolete_reason(static_cast<boost::beast::http::status>(response.status));
    std::string head = "HTTP/1.1 " + std::to_string(response.status) + " ";
    head.append(reason.data(), reason.size());
    head += "\r\n";
    for (const auto& [name, value] : response.headers) appendField(head, name, value);
    // find compares names exactly, case included, so a response that sets its own policy must
    // spell the name this way to replace the default.
    if (response.find("Content-Security-Policy") == nullptr) {
        appendField(head, "Content-Security-Policy", "frame-ancestors 'none'");
    }
    if (response.find("X-Content-Type-Options") == nullptr) appendField(head, "X-Content-Type-Options", "nosniff");
    if (!date.empty()) appendField(head, "Date", date);
    if (!statusHasNoBody(response.status)) appendField(head, "Content-Length", std::to_string(bodyLength(response.body)));
    head += "\r\n";
    return head;
}

std::string serializeHeadNow(const Response& response) {
    // When no date can be formatted, the empty string makes serializeHead leave the Date field
    // out.
    return serializeHead(response, formatHttpDate(wallClockSeconds()).value_or(""));
}

}  // namespace quellin::http
