#pragma once
// One request's answer: protocol checks (Host, target form), the
// DNS-rebinding guard, then the route table.
#include <boost/beast/http/message.hpp>

#include "web/response.hpp"
#include "web/site.hpp"

namespace quellin::web {

Response handleRequest(const Site& site, const boost::beast::http::request_header<>& request);

}  // namespace quellin::web
