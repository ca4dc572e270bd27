#pragma once
// The address that opens the page with a ticket: the ticket stands in the
// fragment, which the browser keeps to itself (never sent to the server nor
// in a Referer), and the page takes it out of the address at once.
#include <cstdint>
#include <string>
#include <string_view>

namespace quellin::site {

// "http://127.0.0.1:<port>/#t=<ticket>"
std::string pageAddress(std::uint16_t port, std::string_view ticket);

// A small HTML document that sends the browser on to `address`, for the
// launcher to open instead of the address itself, so no secret stands on
// a command line that other users can read.
std::string forwardingPage(std::string_view address);

}  // namespace quellin::site
