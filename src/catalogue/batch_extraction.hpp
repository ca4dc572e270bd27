#pragma once
// Extraction of many files at once; the results come back in the order of the
// names, whatever order the files were read in.
#include <string>
#include <vector>

#include "catalogue/record.hpp"
#include "common/error.hpp"

namespace quellin {

std::vector<Result<Record>> extractFiles(const std::vector<std::string>& fileNames);

}  // namespace quellin
