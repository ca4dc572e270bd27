#include "platform/system_error.hpp"

#include <windows.h>

#include <string>

#include "platform/windows_text.hpp"

namespace quellin::platform {

std::error_code lastSystemError() {
    return {static_cast<int>(GetLastError()), std::system_category()};
}

// The runtime's own text for system codes is in the ANSI code page, not UTF-8.
std::unexpected<Error> systemFailure(std::string_view what, std::error_code code) {
    const std::string text = code.category() == std::system_category()
                                 ? systemMessage(static_cast<unsigned long>(code.value()))
                                 : code.message();
    return fail(std::string(what) + ": " + text, code);
}

}  // namespace quellin::platform
