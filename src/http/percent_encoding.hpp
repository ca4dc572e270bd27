#pragma once
// Percent-escapes in request paths: decoding for matching, and re-escaping for
// the Location of a redirect.
#include <optional>
#include <string>
#include <string_view>

namespace quellin::http {

// "%XY" becomes the byte 0xXY; "+" stays "+". Empty when an escape is
// malformed (a "%" not followed by two hex digits) or the result holds a NUL
// byte, which no file name or route can contain.
std::optional<std::string> percentDecode(std::string_view raw);

// Escapes every byte a path segment may not carry literally ("%", "?", "#",
// spaces, controls, non-ASCII), so the result decodes back to `path`.
std::string percentEncodePath(std::string_view path);

}  // namespace quellin::http
