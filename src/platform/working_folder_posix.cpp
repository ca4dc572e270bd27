/*
 * Asks for the current folder with a growing buffer: ERANGE means too small, so 4096 bytes become
 * 8192 and so on; other errors are returned.
 */
#include "platform/working_folder.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace quellin::platform {

Result<std::string> workingFolderPath() {
    std::vector<char> buffer(4096);
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr) return std::string(buffer.data());
        if (errno != ERANGE) return fail(std::string("getcwd: ") + std::strerror(errno));
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace quellin::platform
