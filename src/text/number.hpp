#pragma once
// The one reader of decimal whole numbers. Strict by default: ASCII digits
// only, a '-' first for signed types, no '+', no white space, nothing after
// the digits, and a value that does not fit or lies outside [min, max] is
// refused rather than cut. Failures carry a message for people and the code
// callers decide on: std::errc::invalid_argument for text that is not a
// number, std::errc::result_out_of_range for a number outside the bounds.
#include <concepts>
#include <cstdint>
#include <limits>
#include <string_view>
#include <type_traits>

#include "common/error.hpp"

namespace quellin {

// What a call site tolerates beyond the strict form.
struct NumberForm {
    bool plusSign = false;       // a '+' may stand before the digits
    bool surroundingSpace = false;  // spaces and tabs around the number are passed over
    bool clampAbove = false;     // a well-formed number above `max` reads as `max`
};

namespace number_detail {
Result<std::int64_t> parseWide(std::string_view text, std::int64_t min, std::int64_t max, NumberForm form);
Result<std::uint64_t> parseWide(std::string_view text, std::uint64_t min, std::uint64_t max, NumberForm form);
}  // namespace number_detail

template <std::integral T>
    requires(!std::same_as<T, bool>)
Result<T> parseNumber(std::string_view text, T min = std::numeric_limits<T>::min(),
                      T max = std::numeric_limits<T>::max(), NumberForm form = {}) {
    using Wide = std::conditional_t<std::is_signed_v<T>, std::int64_t, std::uint64_t>;
    auto wide = number_detail::parseWide(text, Wide{min}, Wide{max}, form);
    if (!wide) return std::unexpected(std::move(wide.error()));
    return static_cast<T>(*wide);
}

}  // namespace quellin
