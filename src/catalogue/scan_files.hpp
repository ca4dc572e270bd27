#pragma once
// The recordings of the working folder.
#include <string>
#include <vector>

#include "common/error.hpp"

namespace quellin {

// Names of the entries that are not folders and end in ".wav" or ".mp3"
// (case counts), in ascending byte order.
Result<std::vector<std::string>> scanFiles();

}  // namespace quellin
