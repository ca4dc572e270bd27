#include "platform/user_files.hpp"

#include "platform/large_pages.hpp"
#include "platform/system_error.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

namespace quellin::platform {
namespace {

// errno values saved by the callers, in the platform's one error style.
std::unexpected<Error> systemFailure(const std::string& what, int code) {
    return platform::systemFailure(what, std::error_code(code, std::generic_category()));
}

// Creates each missing folder of `path`; only the last one gets mode 700,
// the parents are the usual ones (~/.config may not exist yet).
Result<void> makeFolders(const std::string& path) {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string parent = path.substr(0, slash);
        if (::mkdir(parent.c_str(), 0755) != 0 && errno != EEXIST) return systemFailure("mkdir " + parent, errno);
    }
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return systemFailure("mkdir " + path, errno);
    return {};
}

}  // namespace

Result<std::string> programFolder(UserFolder kind) {
    const char* variable = kind == UserFolder::Config ? "XDG_CONFIG_HOME"
                           : kind == UserFolder::Cache ? "XDG_CACHE_HOME"
                                                       : "XDG_DATA_HOME";
    const char* fallback = kind == UserFolder::Config ? "/.config" : kind == UserFolder::Cache ? "/.cache" : "/.local/share";
    std::string base;
    // A relative XDG value is ignored, as the freedesktop rules for these folders say.
    if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') {
        base = value;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        base = std::string(home) + fallback;
    } else {
        return fail(std::string("neither ") + variable + " nor HOME names an absolute folder",
                    std::make_error_code(std::errc::no_such_file_or_directory));
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    std::string folder = base + "/quellin";
    if (auto made = makeFolders(folder); !made) return std::unexpected(made.error());
    return folder;
}

Result<std::string> readUserFile(const std::string& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return systemFailure("open " + path, errno);
    std::string bytes;
    struct stat status {};
    if (::fstat(descriptor, &status) == 0 && status.st_size > 0)
        reserveLarge(bytes, static_cast<std::size_t>(status.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            const int code = errno;
            ::close(descriptor);
            return systemFailure("read " + path, code);
        }
        if (count == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(descriptor);
    return bytes;
}

Result<void> writeUserFile(const std::string& path, std::string_view bytes) {
    const std::string temporary = path + ".tmp-" + std::to_string(std::random_device{}());
    const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor < 0) return systemFailure("create " + temporary, errno);
    while (!bytes.empty()) {
        const ssize_t count = ::write(descriptor, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            const int code = errno;
            ::close(descriptor);
            ::unlink(temporary.c_str());
            return systemFailure("write " + temporary, code);
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    if (::fsync(descriptor) != 0 || ::close(descriptor) != 0) {
        const int code = errno;
        ::unlink(temporary.c_str());
        return systemFailure("write " + temporary, code);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int code = errno;
        ::unlink(temporary.c_str());
        return systemFailure("rename " + temporary, code);
    }
    return {};
}

Result<void> makePrivateFile(const std::string& path) {
    const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0) return systemFailure("open " + path, errno);
    const int changed = ::fchmod(descriptor, 0600);
    const int code = errno;
    ::close(descriptor);
    if (changed != 0) return systemFailure("chmod " + path, code);
    return {};
}

}  // namespace quellin::platform
