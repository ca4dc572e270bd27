#include "server/port_selection.hpp"

#include <random>


namespace quellin::server {
namespace {

// Like a strict integer conversion: [+-]digits, nothing else, within int64.
std::optional<std::int64_t> parseDecimal(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    // Accumulate as a negative number, whose range includes INT64_MIN.
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        int digit = c - '0';
        if (value < (lowest + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative) return value;
    if (value == lowest) return std::nullopt;
    return -value;
}

}  // namespace

std::optional<std::uint16_t> usablePort(std::string_view text) {
    auto number = parseDecimal(text);
    if (!number || *number < 1 || *number > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(*number);
}

std::uint16_t preferredPort(std::optional<std::string_view> portVariable) {
    if (!portVariable || portVariable->empty()) return defaultPort;
    return usablePort(*portVariable).value_or(defaultPort);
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
