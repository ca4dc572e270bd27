#include "catalogue/batch_extraction.hpp"

#include <new>
#include <system_error>

#include "catalogue/extraction.hpp"
#include "catalogue/recording_listing.hpp"
#include "common/all_cores.hpp"

namespace quellin {
namespace {

// A file whose reading runs out of memory is that file's failure only.
Result<Record> extractOne(std::string_view folder, const std::string& name) {
    try {
        return extractDataFromFile(pathInFolder(folder, name), name);
    } catch (const std::bad_alloc&) {
        return fail("failed to read file: read " + name + ": out of memory",
                    std::make_error_code(std::errc::not_enough_memory));
    }
}

}  // namespace

std::vector<Result<Record>> extractFiles(std::string_view folder, std::span<const std::string> names) {
    std::vector<Result<Record>> results(names.size());
    // Each thread reads one file at a time through buffers of a fixed size (a
    // pipe, readable from its start only, is held whole up to its bound), so
    // reading takes a few buffers per core whatever the files' sizes; what
    // grows with the batch is the records. Results stand in the order of the
    // names.
    forEachOnAllCores(names.size(), [&](std::size_t i) { results[i] = extractOne(folder, names[i]); });
    return results;
}

}  // namespace quellin
