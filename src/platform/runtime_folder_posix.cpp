#include "platform/runtime_folder.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/user_files.hpp"

namespace quellin::platform {

Result<std::string> privateRuntimeFolder() {
    // The session's own folder, which the system empties at log-out; it must
    // exist already (a relative value is ignored, as for the other XDG folders).
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/') {
        std::string folder(runtime);
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        folder += "/quellin";
        struct stat status {};
        if ((::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) && ::lstat(folder.c_str(), &status) == 0 &&
            S_ISDIR(status.st_mode) && status.st_uid == ::getuid() && (status.st_mode & 077) == 0) {
            return folder;
        }
    }
    return programFolder(UserFolder::Cache);
}

std::string runtimeFilePath(const std::string& folder, const std::string& name) { return folder + "/" + name; }

void removeRuntimeFile(const std::string& path) { ::unlink(path.c_str()); }

}  // namespace quellin::platform
