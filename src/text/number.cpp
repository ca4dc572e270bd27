/*
 * Reads whole numbers strictly: apart from what the form lets it strip, the entire text must be
 * one number. Both overloads of parseWide share one template, which checks the first characters,
 * lets from_chars convert and then applies the range. Errors quote the text as it was given.
 */
#include "text/number.hpp"

#include <charconv>
#include <string>
#include <system_error>

#include "text/ascii.hpp"

namespace quellin::number_detail {
namespace {

std::string quoted(std::string_view text) {
    std::string out(1, '"');
    out += text;
    out += '"';
    return out;
}

template <class Wide>
Result<Wide> parse(std::string_view text, Wide min, Wide max, NumberForm form) {
    const std::string_view given = text;
    if (form.surroundingSpace) text = trimSpacesAndTabs(text);
    const bool plusTaken = form.plusSign && text.starts_with('+');
    if (plusTaken) text.remove_prefix(1);
    // from_chars takes no '+' and no white space, and a '-' only for signed
    // types; after a '+' a '-' is not taken either.
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    const bool digitFirst = !text.empty() && isDigit(text.front());
    const bool minusFirst =
        std::is_signed_v<Wide> && !plusTaken && text.size() > 1 && text.front() == '-' && isDigit(text[1]);
    if (!digitFirst && !minusFirst)
        return fail(quoted(given) + " is not a whole number", std::make_error_code(std::errc::invalid_argument));
    Wide value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // "12a" stops before the end and is refused here. An overflowing number still has all its
    // digits consumed, so it goes on to the range tests.
    if (stop != end || error == std::errc::invalid_argument)
        return fail(quoted(given) + " is not a whole number", std::make_error_code(std::errc::invalid_argument));
    // On overflow value keeps its 0 and says nothing, so the sign decides: "99999999999999999999"
    // is too large, and with a '-' in front too small for the signed type.
    const bool tooLarge = error == std::errc::result_out_of_range ? text.front() != '-' : value > max;
    const bool tooSmall = error == std::errc::result_out_of_range ? text.front() == '-' : value < min;
    // Clamping works only upwards: with a max of 100, "250" gives 100, while a number below min
    // still fails.
    if (tooLarge && form.clampAbove) return max;
    if (tooLarge || tooSmall)
        return fail(quoted(given) + " is not from " + std::to_string(min) + " to " + std::to_string(max),
                    std::make_error_code(std::errc::result_out_of_range));
    return value;
}

}  // namespace

Result<std::int64_t> parseWide(std::string_view text, std::int64_t min, std::int64_t max, NumberForm form) {
    return parse(text, min, max, form);
}

Result<std::uint64_t> parseWide(std::string_view text, std::uint64_t min, std::uint64_t max, NumberForm form) {
    return parse(text, min, max, form);
}

}  // namespace quellin::number_detail
