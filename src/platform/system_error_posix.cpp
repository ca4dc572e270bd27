/*
 * Wraps errno in the generic category and builds failures from the code's own message text.
 */
#include "platform/system_error.hpp"

#include <cerrno>
#include <string>

namespace quellin::platform {

std::error_code lastSystemError() {
    return {errno, std::generic_category()};
}

std::unexpected<Error> systemFailure(std::string_view what, std::error_code code) {
    return fail(std::string(what) + ": " + code.message(), code);
}

}  // namespace quellin::platform
