#pragma once
// Opening the page in the user's default web browser with the desktop's
// handler for web addresses (xdg-open on Linux and other Unix desktops, open
// on macOS, rundll32's FileProtocolHandler on Windows).
#include <chrono>
#include <string>
#include <string_view>

#include "common/error.hpp"

namespace quellin::platform {

// Starts the launcher and waits up to `bound` for it to end: it fails when the
// launcher ends with a status other than 0 (xdg-open on a machine without a
// desktop ends with 3), and succeeds when it ends with 0 or is still running
// at the bound (a launcher that runs the browser itself ends with it). The
// launcher's output goes nowhere and its process is reaped in the background.
Result<void> openBrowser(std::string_view address,
                         std::chrono::milliseconds bound = std::chrono::seconds(5));

// The absolute path of `program` in the folders of `searchPath` (the PATH
// variable's text). A file among the recordings must not stand in for the
// launcher, so an executable that would be taken from the working folder,
// through a relative or empty entry or an entry naming that folder, is an
// error rather than a match.
Result<std::string> findLauncher(std::string_view program, std::string_view searchPath);

}  // namespace quellin::platform
