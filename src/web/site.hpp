#pragma once
// Everything the handlers read: prepared before the first connection and
// never written afterwards, so connections share it without locks.
#include <cstdint>
#include <span>
#include <string>

#include "page/page.hpp"

namespace quellin::web {

struct Site {
    std::string htmlContent;
    std::string recordsJSON;
    std::span<const page::Asset> assets;
    std::uint16_t port = 0;  // for the Host check
};

}  // namespace quellin::web
