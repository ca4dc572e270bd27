#pragma once
// Opening the page in the user's browser without a secret on any command
// line: the launcher is given the path of a private forwarding page
// (page_address.hpp) in the runtime folder, which is removed a minute later,
// by when its ticket has expired anyway, or when the program ends first.
#include <string_view>

#include "common/error.hpp"

namespace quellin::site {

Result<void> openBrowserAt(std::string_view address);

}  // namespace quellin::site
