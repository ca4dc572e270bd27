#pragma once
// The canonical form of a request path, which routing and the file handler
// work on: no "." or ".." elements, no repeated "/", a trailing "/" kept.
#include <string>
#include <string_view>

namespace quellin::http {

// Always rooted: ".." never climbs above "/", and "" becomes "/".
std::string cleanPath(std::string_view path);

}  // namespace quellin::http
