#pragma once
// Extraction of many files at once; the results come back in the order of the
// names, whatever order the files were read in.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/record.hpp"
#include "common/error.hpp"

namespace quellin {

// `names` are paths below `folder` (see pathInFolder).
std::vector<Result<Record>> extractFiles(std::string_view folder, std::span<const std::string> names);

}  // namespace quellin
