#include "catalogue/batch_extraction.hpp"

#include <new>
#include <system_error>

#include "catalogue/extraction.hpp"
#include "common/all_cores.hpp"

namespace quellin {
namespace {

// A file whose reading runs out of memory is that file's failure only.
Result<Record> extractOne(const std::string& name) {
    try {
        return extractDataFromFile(name);
    } catch (const std::bad_alloc&) {
        return fail("failed to read file: read " + name + ": out of memory",
                    std::make_error_code(std::errc::not_enough_memory));
    }
}

}  // namespace

std::vector<Result<Record>> extractFiles(const std::vector<std::string>& fileNames) {
    std::vector<Result<Record>> results(fileNames.size());
    // Each thread holds one file at a time, so memory stays bounded by the
    // threads times the largest file; results stand in the order of the names.
    forEachOnAllCores(fileNames.size(), [&](std::size_t i) { results[i] = extractOne(fileNames[i]); });
    return results;
}

}  // namespace quellin
