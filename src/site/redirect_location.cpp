/*
 * Rebuilds an address from its path and the query parameters that are no credentials.
 */
#include "site/redirect_location.hpp"

#include "http/query_parameters.hpp"

namespace quellin::site {

bool isCredentialParameter(std::string_view name) { return name == "s" || name == "t" || name == "key"; }

std::string withoutCredentials(std::string_view location) {
    const std::size_t question = location.find('?');
    std::string kept(location.substr(0, question));
    if (question == std::string_view::npos) return kept;
    // Stays "?" until a parameter is kept: "/a?t=1&x=2&y=3" becomes "/a?x=2&y=3", and "/a?t=1"
    // becomes "/a".
    char separator = '?';
    http::forEachQueryParameter(location.substr(question + 1), [&](const http::QueryParameter& parameter) {
        if (isCredentialParameter(parameter.name)) return;
        kept += separator;
        kept += parameter.part;
        separator = '&';
    });
    return kept;
}

}  // namespace quellin::site
