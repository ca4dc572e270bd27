#include "platform/file_location.hpp"

#include <climits>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

#include "platform/working_folder.hpp"

namespace quellin::platform {
namespace {

// The path the open descriptor itself was reached by, where the system
// shows it; else the name resolved again (a link swapped meanwhile could
// mislead that one, so it comes second).
Result<std::string> resolvedPath(const ReadableFile& file, std::string_view relativePath) {
    const std::string link = "/proc/self/fd/" + std::to_string(file.handle());
    std::string target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
    if (length > 0 && static_cast<std::size_t>(length) < target.size()) {
        target.resize(static_cast<std::size_t>(length));
        return target;
    }
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(std::string(relativePath).c_str(), nullptr), &std::free);
    if (!resolved) return fail("cannot resolve " + std::string(relativePath));
    return std::string(resolved.get());
}

}  // namespace

Result<bool> liesInWorkingFolder(const ReadableFile& file, std::string_view relativePath) {
    auto folder = workingFolderPath();
    if (!folder) return std::unexpected(folder.error());
    auto path = resolvedPath(file, relativePath);
    if (!path) return std::unexpected(path.error());
    return pathLiesIn(*path, *folder, '/');
}

}  // namespace quellin::platform
