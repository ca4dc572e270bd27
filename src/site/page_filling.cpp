/*
 * Copies the page template and puts the program's version in its first placeholder; without one
 * the copy is unchanged.
 */
#include "site/page_filling.hpp"

#include "common/build_version.hpp"

namespace quellin::site {

std::string generateShell(std::string_view pageTemplate) {
    std::string page(pageTemplate);
    if (const std::size_t at = page.find(programVersionPlaceholder); at != std::string::npos) {
        page.replace(at, programVersionPlaceholder.size(), versionLabel());
    }
    return page;
}

}  // namespace quellin::site
