#pragma once
// What the server asks of whatever it serves: how large a body a request may
// carry, and the answer to it (its head and its body, read whole within that
// limit). Connections know nothing of routes, access or files; they read the
// request, call this and write what it returns.
#include <cstddef>
#include <string_view>

#include <boost/beast/http/message.hpp>

#include "http/response.hpp"

namespace quellin::server {

using RequestHead = boost::beast::http::request_header<>;

class Handler {
public:
    // Most requests carry no body or a small one.
    static constexpr std::size_t smallBodyLimit = 64 * 1024;
    // No route takes more; a Content-Length beyond it is refused with the head.
    static constexpr std::size_t largestBodyLimit = 32 * 1024 * 1024;

    virtual ~Handler() = default;
    // The body the request may carry, at most largestBodyLimit: 413 beyond.
    virtual std::size_t bodyLimit(const RequestHead&) const { return smallBodyLimit; }
    // Called from several pool threads at once, one connection's strand each.
    virtual http::Response answer(const RequestHead& request, std::string_view body) const = 0;
};

}  // namespace quellin::server
