/*
 * Asks stat for the size without opening the file, so no permission to read its content is needed.
 */
#include "platform/file_size.hpp"

#include <sys/stat.h>

#include "platform/system_error.hpp"

namespace quellin::platform {

Result<std::int64_t> fileSize(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return systemFailure("stat " + path, lastSystemError());
    return static_cast<std::int64_t>(status.st_size);
}

}  // namespace quellin::platform
