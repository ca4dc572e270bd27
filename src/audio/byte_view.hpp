/*
 * Assembles integers from single bytes, so the result depends on neither the machine's byte order
 * nor the alignment of the data. The integer readers index without a check, while hasId tests the
 * length itself.
 */
#pragma once
// Little- and big-endian integers read from a span of bytes, with the bounds
// checked by the caller.
#include <cstddef>
#include <cstdint>
#include <span>

namespace quellin::audio {

inline std::uint16_t le16(std::span<const unsigned char> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
inline std::uint32_t le32(std::span<const unsigned char> b, std::size_t at) {
    // Each byte is widened to unsigned before shifting; as a plain int, a top byte of 0x80 or more
    // would be shifted into the sign bit.
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
inline std::uint32_t be32(std::span<const unsigned char> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) << 24 | static_cast<std::uint32_t>(b[at + 1]) << 16 |
           static_cast<std::uint32_t>(b[at + 2]) << 8 | static_cast<std::uint32_t>(b[at + 3]);
}
// The array type admits only four-character literals plus their terminator, which is not compared.
inline bool hasId(std::span<const unsigned char> b, std::size_t at, const char (&id)[5]) {
    return b.size() >= at + 4 && b[at] == static_cast<unsigned char>(id[0]) &&
           b[at + 1] == static_cast<unsigned char>(id[1]) && b[at + 2] == static_cast<unsigned char>(id[2]) &&
           b[at + 3] == static_cast<unsigned char>(id[3]);
}

}  // namespace quellin::audio
