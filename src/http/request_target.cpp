/*
 * Cuts a request-target into views without copying or unescaping. parseRequestTarget refuses bad
 * bytes over the whole string first, then picks the form from the opening characters; both forms
 * with a path share splitPathAndQuery. The views are good only while the caller's buffer lives.
 */
#include "http/request_target.hpp"

#include "text/ascii.hpp"

namespace quellin::http {
namespace {

bool holdsForbiddenByte(std::string_view target) {
    for (char c : target) {
        auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass; compared as a signed char they would be negative and refused as
        // control bytes.
        if (byte <= 0x20 || byte == 0x7F || c == '#') return true;
    }
    return false;
}

void splitPathAndQuery(std::string_view pathAndQuery, RequestTarget& out) {
    std::size_t mark = pathAndQuery.find('?');
    if (mark == std::string_view::npos) {
        out.path = pathAndQuery;
        return;
    }
    out.path = pathAndQuery.substr(0, mark);
    // Later "?" stay in the query: "/a?b?c" gives "b?c". "/a?" gives an empty query, and only
    // hasQuery tells it from "/a".
    out.query = pathAndQuery.substr(mark + 1);
    out.hasQuery = true;
}

}  // namespace

std::optional<RequestTarget> parseRequestTarget(std::string_view target) {
    if (target.empty() || holdsForbiddenByte(target)) return std::nullopt;

    RequestTarget out;
    if (target == "*") {
        out.form = TargetForm::Asterisk;
        out.path = target;
        return out;
    }
    if (target.front() == '/') {
        out.form = TargetForm::Origin;
        splitPathAndQuery(target, out);
        return out;
    }

    // Only the http scheme is served on this listener.
    constexpr std::string_view scheme = "http://";
    if (target.size() < scheme.size() || !equalsIgnoringCase(target.substr(0, scheme.size()), scheme)) {
        return std::nullopt;
    }
    std::string_view rest = target.substr(scheme.size());
    std::size_t authorityEnd = rest.find_first_of("/?");
    if (authorityEnd == std::string_view::npos) authorityEnd = rest.size();
    out.form = TargetForm::Absolute;
    out.authority = rest.substr(0, authorityEnd);
    if (out.authority.empty() || out.authority.find('@') != std::string_view::npos) return std::nullopt;
    rest = rest.substr(authorityEnd);
    splitPathAndQuery(rest, out);
    // "http://host" and "http://host?q" name the root.
    if (out.path.empty()) out.path = "/";
    return out;
}

}  // namespace quellin::http
