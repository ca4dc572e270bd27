#pragma once
// What a redirect may send back: the address without its credentials. A
// browser keeps a redirect's Location in its history and may store the
// answer, so the query parameters that carry secrets ("s" signatures, "t"
// tickets, the old "key") are dropped from it; the others stay, in order.
#include <string>
#include <string_view>

namespace quellin::site {

bool isCredentialParameter(std::string_view name);

// `location` ("path?query") without its credential parameters; the "?" goes
// too when nothing else is left.
std::string withoutCredentials(std::string_view location);

}  // namespace quellin::site
