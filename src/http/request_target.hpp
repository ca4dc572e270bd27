#pragma once
// The request-target of a request line, split into the parts routing needs.
// Origin form ("/path?query") is what browsers send; the absolute form
// ("http://host/path") must be accepted by a server too, and "*" names the
// server as a whole for OPTIONS. Everything else is a bad request.
#include <optional>
#include <string_view>

namespace quellin::http {

enum class TargetForm { Origin, Absolute, Asterisk };

struct RequestTarget {
    TargetForm form = TargetForm::Origin;
    std::string_view authority;  // host[:port] of the absolute form, else empty
    std::string_view path;       // still escaped; begins with "/" except for "*"
    std::string_view query;      // after the first "?", without it
    bool hasQuery = false;
};

// Views into `target`. Empty for anything that is none of the three forms,
// and for targets holding a fragment, whitespace or control bytes.
std::optional<RequestTarget> parseRequestTarget(std::string_view target);

}  // namespace quellin::http
