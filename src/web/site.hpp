#pragma once
// Everything the handlers read: prepared before the first connection and
// never written afterwards, so connections share it without locks.
#include <cstdint>
#include <span>
#include <string>

#include "page/page.hpp"
#include "web/real_names.hpp"

namespace quellin::web {

struct Site {
    std::string htmlContent;
    std::string recordsJSON;
    std::span<const page::Asset> assets;
    std::uint16_t port = 0;  // for the Host check
    std::string accessKey;   // what requests must carry (access_check.hpp)
    RealNames realNames;     // listed names that are not the files' own
};

}  // namespace quellin::web
