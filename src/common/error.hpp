#pragma once
// Failure values shared by every module: operations that can fail return
// Result<T>, and a caller that passes an error on puts its own words in front.
#include <expected>
#include <string>
#include <utility>

namespace quellin {

struct Error {
    std::string message;
};

template <class T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string message) {
    return std::unexpected(Error{std::move(message)});
}

// "failed to read file: " + cause, as the console shows it.
inline Error wrap(std::string_view context, const Error& cause) {
    return Error{std::string(context) + ": " + cause.message};
}

}  // namespace quellin
