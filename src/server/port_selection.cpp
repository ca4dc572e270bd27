#include "server/port_selection.hpp"

#include <random>

#include "text/number.hpp"

namespace quellin::server {

std::optional<std::uint16_t> usablePort(std::string_view text) {
    // A '+' has always been taken here, as a strict conversion to int64 takes it.
    auto number = parseNumber<std::uint16_t>(text, 1, 65535, {.plusSign = true});
    if (!number) return std::nullopt;
    return *number;
}

bool isAddrInUse(const Error* error) {
    return error != nullptr && error->code == std::errc::address_in_use;
}

std::uint16_t drawRandomPort() {
    static std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<int> offset(0, 64511);
    return static_cast<std::uint16_t>(1024 + offset(generator));
}

}  // namespace quellin::server
