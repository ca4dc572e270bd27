#pragma once
// Recordings whose file names are not valid UTF-8 (a Persian name in an old
// Windows code page, say) reach the page with U+FFFD in place of each bad
// byte, and the page asks for them by that form. This table leads such a
// request back to the file.
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "catalogue/record_list.hpp"

namespace quellin::site {

// The name as the JSON text gives it to the page: every byte that is not
// valid UTF-8 becomes U+FFFD.
std::string asListedName(std::string_view name);

// From the listed form to the real name, for every catalogued name that
// differs from its listed form. A listed form that several real names share
// is left out: serving one of them could play the wrong call.
using RealNames = std::unordered_map<std::string, std::string>;
RealNames realNamesOf(const RecordList& records);

}  // namespace quellin::site
