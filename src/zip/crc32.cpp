#include "zip/crc32.hpp"

#include <array>

namespace quellin::zip {
namespace {

// Eight tables: table k gives the CRC of a byte followed by k zero bytes, so
// eight bytes are folded in per step (about 1 byte per cycle instead of 8
// cycles per byte; recordings pass through here whole).
constexpr std::array<std::array<std::uint32_t, 256>, 8> makeTables() {
    std::array<std::array<std::uint32_t, 256>, 8> tables{};
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
        std::uint32_t crc = byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        tables[0][byte] = crc;
    }
    for (std::size_t k = 1; k < 8; ++k)
        for (std::size_t byte = 0; byte < 256; ++byte)
            tables[k][byte] = (tables[k - 1][byte] >> 8) ^ tables[0][tables[k - 1][byte] & 0xFF];
    return tables;
}

constexpr auto tables = makeTables();

}  // namespace

void Crc32::add(std::string_view bytes) {
    std::uint32_t crc = state_;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t left = bytes.size();
    while (left >= 8) {
        // Little-endian byte order, as the ZIP checksum reads its input.
        const std::uint32_t low = crc ^ (std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
                                         std::uint32_t{p[3]} << 24);
        crc = tables[7][low & 0xFF] ^ tables[6][(low >> 8) & 0xFF] ^ tables[5][(low >> 16) & 0xFF] ^
              tables[4][low >> 24] ^ tables[3][p[4]] ^ tables[2][p[5]] ^ tables[1][p[6]] ^ tables[0][p[7]];
        p += 8;
        left -= 8;
    }
    while (left-- > 0) crc = (crc >> 8) ^ tables[0][(crc ^ *p++) & 0xFF];
    state_ = crc;
}

}  // namespace quellin::zip
