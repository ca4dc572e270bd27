#pragma once
// What the server asks of whatever it serves: the answer to one request
// (its head and its body, read whole within the body limit). Connections know nothing of routes, access or files; they read the
// request, call this and write what it returns.
#include <boost/beast/http/message.hpp>

#include "http/response.hpp"

namespace quellin::server {

using RequestHead = boost::beast::http::request_header<>;

class Handler {
public:
    virtual ~Handler() = default;
    // Called from several pool threads at once, one connection's strand each.
    virtual http::Response answer(const RequestHead& request, std::string_view body) const = 0;
};

}  // namespace quellin::server
