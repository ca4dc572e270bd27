#pragma once
// A private folder for files that live only while the program runs (the page
// that sends the browser to the server with a ticket): $XDG_RUNTIME_DIR/quellin,
// else the program's cache folder; on Windows the local application data
// folder. Only the user may read them; files go in with writeUserFile.
#include <string>

#include "common/error.hpp"

namespace quellin::platform {

// The folder's absolute path (UTF-8), created owner-only when missing.
Result<std::string> privateRuntimeFolder();

// The path of the file `name` in `folder`, joined as the system does.
std::string runtimeFilePath(const std::string& folder, const std::string& name);

// Removes a file of that folder; one already gone is no error.
void removeRuntimeFile(const std::string& path);

}  // namespace quellin::platform
