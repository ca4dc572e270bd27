#pragma once
// CRC-32 as ZIP files carry it (the reflected polynomial 0xEDB88320), fed
// piece by piece while the bytes stream past.
#include <cstdint>
#include <string_view>

namespace quellin::zip {

class Crc32 {
public:
    void add(std::string_view bytes);
    std::uint32_t value() const { return ~state_; }

private:
    std::uint32_t state_ = 0xFFFFFFFFu;
};

}  // namespace quellin::zip
