#pragma once
// POST /api/session: the page trades the ticket of its address
// ("Authorization: Ticket <ticket>") for a session token, answered as
// {"token":"<token>"}. A ticket that is unknown, used or too old is refused
// with the same 403 as everything else.
#include <optional>
#include <string_view>

#include "http/response.hpp"
#include "site/ticket_store.hpp"

namespace quellin::site {

http::Response sessionResponse(TicketStore& tickets, std::string_view key, std::optional<std::string_view> authorization);

}  // namespace quellin::site
