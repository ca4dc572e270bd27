#pragma once
// Opening the page in the user's default web browser: the desktop's handler
// for web addresses is started without waiting for it (xdg-open on Linux and
// other Unix desktops, open on macOS, rundll32's FileProtocolHandler on
// Windows).
#include <string>
#include <string_view>

#include "common/error.hpp"

namespace quellin::platform {

// Succeeds once the launcher has been started; whether a browser window then
// opens is not observed. The launcher's output goes nowhere and its process is
// reaped in the background.
Result<void> openBrowser(std::string_view address);

// The absolute path of `program` in the folders of `searchPath` (the PATH
// variable's text). A file among the recordings must not stand in for the
// launcher, so an executable that would be taken from the working folder,
// through a relative or empty entry or an entry naming that folder, is an
// error rather than a match.
Result<std::string> findLauncher(std::string_view program, std::string_view searchPath);

}  // namespace quellin::platform
