/*
 * Decides from the text alone, without asking the file system, whether a path consists of plain
 * names. Forbidden characters are ruled out for the whole path first, then each name between
 * slashes is tested, since a device name counts in any position.
 */
#include "platform/windows_file_names.hpp"

#include <array>

#include "text/ascii.hpp"

namespace quellin::platform {
namespace {

// COM and LPT take a digit 1..9, or the superscripts 1, 2 and 3 in UTF-8.
bool isPortSuffix(std::string_view suffix) {
    if (suffix.size() == 1) return suffix[0] >= '1' && suffix[0] <= '9';
    return suffix == "\xC2\xB9" || suffix == "\xC2\xB2" || suffix == "\xC2\xB3";
}

}  // namespace

bool isReservedWindowsName(std::string_view name) {
    // Without "." or ":" the whole name is kept. "con .wav" is cut to "con " and then, with the
    // space dropped, to "con".
    std::string_view base = name.substr(0, name.find_first_of(".:"));
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    constexpr std::array<std::string_view, 6> devices = {"con", "prn", "aux", "nul", "conin$", "conout$"};
    for (std::string_view device : devices) {
        if (equalsIgnoringCase(base, device)) return true;
    }
    if (base.size() < 4) return false;
    std::string_view prefix = base.substr(0, 3);
    return (equalsIgnoringCase(prefix, "com") || equalsIgnoringCase(prefix, "lpt")) &&
           isPortSuffix(base.substr(3));
}

bool isPlainWindowsRelativePath(std::string_view relativePath) {
    // The length 3 is given because a plain C string would end before the NUL.
    if (relativePath.find_first_of(std::string_view(":\\\0", 3)) != std::string_view::npos) return false;
    while (true) {
        std::size_t slash = relativePath.find('/');
        if (isReservedWindowsName(relativePath.substr(0, slash))) return false;
        if (slash == std::string_view::npos) return true;
        relativePath.remove_prefix(slash + 1);
    }
}

}  // namespace quellin::platform
