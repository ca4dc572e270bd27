#pragma once
// Failure values shared by every module: operations that can fail return
// Result<T>, and a caller that passes an error on puts its own words in front.
// Decisions look at `code` (the system's or a library's error code, when
// there is one); `message` is for people.
#include <expected>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>

namespace quellin {

// Failures of the program's own that callers decide on; system and library
// failures keep their own codes (std::errc and the like).
enum class Failure {
    NoMetadata = 1,  // a readable recording whose text holds no call
    UnsafeUserFile = 2,  // a file or folder of the program's own that is not safe to use (the message says why)
    MissingLibrary = 3,  // a library of the system that this one lacks (the message names it)
};

const std::error_category& failureCategory();

inline std::error_code make_error_code(Failure failure) { return {static_cast<int>(failure), failureCategory()}; }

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

template <>
struct std::is_error_code_enum<quellin::Failure> : std::true_type {};
