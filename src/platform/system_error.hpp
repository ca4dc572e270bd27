#pragma once
// Failures of system calls, in the one error style: the system's own text for
// people and the system's code for decisions.
#include <string_view>
#include <system_error>

#include "common/error.hpp"

namespace quellin::platform {

// The code of the system call that just failed: errno, or GetLastError() on
// Windows. Read it before anything else can change it.
std::error_code lastSystemError();

// "what: " and the system's text for `code` (UTF-8 on every system).
std::unexpected<Error> systemFailure(std::string_view what, std::error_code code);

}  // namespace quellin::platform
