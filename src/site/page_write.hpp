#pragma once
// The check every write route (notes, contacts, selections) makes besides
// the session token: the request comes from the page itself, carries the
// route's type of body and stays within its limit. Browsers mark a page's
// own fetch "Sec-Fetch-Site: same-origin"; one that sends no fetch metadata
// still names the page's origin in Origin on every PUT, POST and DELETE.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "http/response.hpp"
#include "server/handler.hpp"

namespace quellin::site {

struct PageWrite {
    std::optional<std::string_view> fetchSite;    // Sec-Fetch-Site
    std::optional<std::string_view> origin;       // Origin
    std::optional<std::string_view> contentType;  // Content-Type
    std::uint16_t port = 0;                       // the listener's
    std::size_t bodyBytes = 0;
    std::size_t bodyLimit = 0;
    std::string_view expectedType;  // "application/json", "text/csv"; empty: no body is read
};

struct Refusal {
    int status;           // 403, 400 or 413
    std::string message;  // plain text for the answer's body
};

std::optional<Refusal> checkPageWrite(const PageWrite& request);

// The check on a request as it came: a plain-text answer when refused.
std::optional<http::Response> refusedPageWrite(const server::RequestHead& request, std::size_t bodyBytes,
                                               std::uint16_t port, std::string_view expectedType,
                                               std::size_t bodyLimit);

}  // namespace quellin::site
