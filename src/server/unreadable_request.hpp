#pragma once
// What a request that cannot be read gets before its connection closes, and
// why a read ended when there is nothing to answer.
#include <optional>
#include <string_view>

#include <boost/system/error_code.hpp>

#include "http/response.hpp"
#include "server/connection_ends.hpp"

namespace quellin::server {

// 431, 413, 505 or 400 for a head or body the parser refused; empty when the
// client went away or ran out of time. `received` is what the read buffer
// holds (the request line, for the version).
std::optional<http::Response> answerToUnreadable(const boost::system::error_code& ec, std::string_view received);

// Why a read that failed with `ec` ended the connection; `timeout` is the
// reason a deadline gives at this point.
ConnectionEnd readEnd(const boost::system::error_code& ec, ConnectionEnd timeout);

// Why a write that failed with `ec` ended it.
ConnectionEnd writeEnd(const boost::system::error_code& ec);

}  // namespace quellin::server
