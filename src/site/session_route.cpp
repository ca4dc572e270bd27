/*
 * Redeems the ticket first and makes a token from the key only when that succeeds.
 */
#include "site/session_route.hpp"

#include "site/access_check.hpp"
#include "site/session_token.hpp"

namespace quellin::site {

http::Response sessionResponse(TicketStore& tickets, std::string_view key, std::optional<std::string_view> authorization) {
    auto ticket = credentialOf(authorization, "Ticket");
    if (!ticket || !tickets.redeem(*ticket)) return http::forbidden();
    auto token = makeSessionToken(key);
    // The ticket is already used up here, so another try needs a new one.
    if (!token) return http::plainText(500, "500 Internal Server Error\n");
    http::Response response;
    response.add("Content-Type", "application/json; charset=utf-8");
    response.add("Cache-Control", "no-store");
    // Hex digits and a dot need no JSON escaping.
    response.body.emplace_back("{\"token\":\"" + *token + "\"}");
    return response;
}

}  // namespace quellin::site
