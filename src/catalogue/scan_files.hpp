#pragma once
// The recordings of one folder.
#include <string>
#include <vector>

#include "common/error.hpp"

namespace quellin {

// Names of the entries that are not folders and end in ".wav" or ".mp3"
// (case counts), in ascending byte order.
Result<std::vector<std::string>> scanFiles(const std::string& folder);

}  // namespace quellin
