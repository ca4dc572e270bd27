#include "catalogue/batch_extraction.hpp"

#include "catalogue/extraction.hpp"

namespace quellin {

std::vector<Result<Record>> extractFiles(const std::vector<std::string>& fileNames) {
    std::vector<Result<Record>> results;
    results.reserve(fileNames.size());
    for (const std::string& name : fileNames) results.push_back(extractDataFromFile(name));
    return results;
}

}  // namespace quellin
