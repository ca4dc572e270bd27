#pragma once
// The status line and header fields of a prepared response, as sent.
#include <string>
#include <string_view>

#include "http/response.hpp"

namespace quellin::http {

enum class BodyTransfer { Send, HeadOnly };  // HeadOnly answers HEAD: same fields, no body

// With Date and Content-Length added, and the fields every answer carries:
// no framing by other sites' pages and no guessing of media types.
std::string serializeHead(const Response& response, std::string_view date);

// The head with the current time as Date.
std::string serializeHeadNow(const Response& response);

}  // namespace quellin::http
