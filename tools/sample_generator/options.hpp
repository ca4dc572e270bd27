#pragma once
// Command line of quellin-sample.
#include <cstdint>
#include <optional>
#include <string>

#include "common/error.hpp"

namespace quellin::sample {

struct Options {
    std::string folder;
    int count = 40;
    int seconds = 4;                       // audio length of each playable file
    std::optional<std::int64_t> fileBytes;  // pad each file to about this size
    std::uint64_t seed = 1;
    std::optional<std::int64_t> now;       // epoch seconds that count as "now"
};

inline constexpr const char* usage =
    "usage: quellin-sample DIR [--count N] [--seconds S] [--file-bytes N] [--seed N] [--now EPOCH]";

Result<Options> parseOptions(int argc, char** argv);

}  // namespace quellin::sample
