#pragma once
// The page as served: the template with the program's version put in, and
// nothing of the records. What the page shows of them it fetches with its
// session token (/api/page-data, /api/record-columns), so the page itself
// can be served to anyone.
#include <string>
#include <string_view>

namespace quellin::site {

// The program's version, for the page's footer (common/build_version.hpp).
inline constexpr std::string_view programVersionPlaceholder = "%PROGRAM_VERSION%";

// The template with its first programVersionPlaceholder filled.
std::string generateShell(std::string_view pageTemplate);

}  // namespace quellin::site
