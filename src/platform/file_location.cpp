#include "platform/file_location.hpp"

namespace quellin::platform {

bool pathLiesIn(std::string_view path, std::string_view folder, char separator) {
    if (folder.empty() || !path.starts_with(folder)) return false;
    // A root ("/", "C:\") ends in the separator; any other folder is
    // followed by one, so "/music" does not hold "/music2/a.wav".
    if (folder.back() == separator || path.size() == folder.size()) return true;
    return path[folder.size()] == separator;
}

}  // namespace quellin::platform
