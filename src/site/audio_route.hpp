#pragma once
// Which requests under "/files/" reach the file handler: only recordings, by
// the same exact, case-sensitive extensions the catalogue lists.
#include <optional>
#include <string_view>

namespace quellin::site {

inline constexpr std::string_view audioPrefix = "/files/";

// The path below "/files/" when the request may be handed to the file
// handler, else empty (the not-found answer). The prefix must stand in the
// decoded path and in the path as written, so "/files%2Fa.wav" is not taken
// for "/files/a.wav".
std::optional<std::string_view> audioFilePath(std::string_view decodedPath, std::string_view rawPath);

// "audio/mpeg" or "audio/wav" by the extension of a name audioFilePath took.
std::string_view audioContentType(std::string_view path);

}  // namespace quellin::site
