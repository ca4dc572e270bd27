// toFarsiNumbers on any bytes: valid UTF-8 out, every ASCII digit mapped,
// everything else kept, each invalid byte one U+FFFD.
#include <cstdint>
#include <string>
#include <string_view>

#include "calendar/persian_digits.hpp"
#include "fuzz_checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string out = quellin::toFarsiNumbers(text);
    const std::string detail = quellin::fuzz::printable(text) + " -> " + quellin::fuzz::printable(out);

    FUZZ_CHECK(quellin::fuzz::isValidUtf8(out), detail);
    // The expected text: invalid bytes replaced, then each digit swapped for
    // its two-byte Persian form U+06F0 + d (DB B0 .. DB B9).
    std::string expected;
    for (char c : quellin::fuzz::replaceInvalidBytes(text)) {
        if (c >= '0' && c <= '9') {
            expected += '\xDB';
            expected += static_cast<char>(0xB0 + (c - '0'));
        } else {
            expected += c;
        }
    }
    FUZZ_CHECK(out == expected, detail);
    // Converting again changes nothing.
    FUZZ_CHECK(quellin::toFarsiNumbers(out) == out, detail);
    return 0;
}
