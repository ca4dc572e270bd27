#include "catalogue/batch_extraction.hpp"

#include <algorithm>
#include <atomic>
#include <new>
#include <system_error>
#include <thread>

#include "catalogue/extraction.hpp"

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
    // Files are taken in list order by whichever worker is free; each worker
    // holds one file at a time, so memory stays bounded by (workers x the
    // largest file), and the results stand in the order of the names.
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next.fetch_add(1, std::memory_order_relaxed); i < fileNames.size();
             i = next.fetch_add(1, std::memory_order_relaxed))
            results[i] = extractOne(fileNames[i]);
    };
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t helpers = std::min<std::size_t>({cores, fileNames.size(), 16}) - (fileNames.empty() ? 0 : 1);
    std::vector<std::jthread> workers;
    workers.reserve(helpers);
    for (std::size_t i = 0; i < helpers; ++i) {
        try {
            workers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // fewer threads than asked for: the others and this one do the rest
        }
    }
    work();
    return results;
}

}  // namespace quellin
