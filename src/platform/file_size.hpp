#pragma once
// A file's size as the file system reports it, following symbolic links.
#include <cstdint>
#include <string>

#include "common/error.hpp"

namespace quellin::platform {

Result<std::int64_t> fileSize(const std::string& path);

}  // namespace quellin::platform
