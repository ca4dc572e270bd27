#include "platform/file_size.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace quellin::platform {

Result<std::int64_t> fileSize(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return fail("stat " + path + ": " + std::strerror(errno));
    return static_cast<std::int64_t>(status.st_size);
}

}  // namespace quellin::platform
