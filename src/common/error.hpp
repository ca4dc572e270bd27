#pragma once
// Failure values shared by every module: operations that can fail return
// Result<T>, and a caller that passes an error on puts its own words in front.
// Decisions look at `code` (the system's or a library's error code, when
// there is one); `message` is for people.
#include <expected>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace quellin {

struct Error {
    std::string message;
    std::error_code code{};
};

template <class T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string message, std::error_code code = {}) {
    return std::unexpected(Error{std::move(message), code});
}

// "failed to read file: " + cause, as the console shows it; the code stays.
inline Error wrap(std::string_view context, const Error& cause) {
    return Error{std::string(context) + ": " + cause.message, cause.code};
}

}  // namespace quellin
