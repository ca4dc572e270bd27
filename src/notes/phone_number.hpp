#pragma once
// One form for a telephone number however it was written, so that a contact
// list, a recording's numbers and a search can be matched.
#include <string>
#include <string_view>

namespace quellin::notes {

// Persian (U+06F0..), Arabic-Indic (U+0660..) and Latin digits become Latin;
// spaces, dashes, dots, slashes, brackets and direction marks are dropped;
// the country code (+98, 0098, or 98 before ten digits) becomes the leading
// 0, and so does a mobile's or area code's missing 0 (ten digits, as a
// spreadsheet that read the number as a number writes it). Another country's
// "+" becomes "00". Text with anything else in it is not a number: "".
// "0912 345 6789", "+98 912 345 6789", "۰۹۱۲۳۴۵۶۷۸۹" -> "09123456789".
std::string normalisePhoneNumber(std::string_view text);

}  // namespace quellin::notes
