/*
 * Compares the name and port of a Host value with this listener's.
 */
#include "site/host_check.hpp"

#include <string>

#include "text/ascii.hpp"

namespace quellin::site {

bool namesThisListener(std::string_view host, std::uint16_t port) {
    std::string_view name = host;
    std::string_view portText;
    std::size_t colon = host.rfind(':');
    if (colon != std::string_view::npos) {
        name = host.substr(0, colon);
        portText = host.substr(colon + 1);
        // Compared as text, so for port 8080 "localhost:08080" is refused, and so is "localhost:"
        // with nothing after the colon.
        if (portText != std::to_string(port)) return false;
    } else if (port != 80) {
        return false;
    }
    return equalsIgnoringCase(name, "127.0.0.1") || equalsIgnoringCase(name, "localhost");
}

}  // namespace quellin::site
