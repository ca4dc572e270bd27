/*
 * Builds the loopback address that carries a ticket in its fragment, and the small page that sends
 * a browser on to it.
 */
#include "site/page_address.hpp"

namespace quellin::site {

std::string pageAddress(std::uint16_t port, std::string_view ticket) {
    return "http://127.0.0.1:" + std::to_string(port) + "/#t=" + std::string(ticket);
}

std::string forwardingPage(std::string_view address) {
    // The address holds digits, letters and ":/#=." only: nothing to escape.
    const std::string to(address);
    // The address stands in a refresh, a script and a link, so one still works where another is
    // turned off.
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><meta name=\"referrer\" content=\"no-referrer\">"
           "<meta http-equiv=\"refresh\" content=\"0;url=" + to + "\"><title>Quellin</title>"
           "<script>location.replace(\"" + to + "\");</script></head>"
           "<body><a href=\"" + to + "\">" + to + "</a></body></html>\n";
}

}  // namespace quellin::site
