#pragma once
// The process's working folder as an absolute path (UTF-8): what names the
// folder's catalogue index.
#include <string>

#include "common/error.hpp"

namespace quellin::platform {

Result<std::string> workingFolderPath();

}  // namespace quellin::platform
