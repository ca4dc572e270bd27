/*
 * Searches PATH for the desktop's URL opener, starts it with the address as its one argument and
 * waits a bounded time to learn whether it failed. findLauncher takes the first executable match
 * and refuses it if it would come from the working folder; openBrowser spawns exactly that path
 * and polls the child. A child still running when the bound has passed counts as success and goes
 * to a detached thread that reaps it, so only an early failure reaches the caller.
 */
#include "platform/launcher.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/system_error.hpp"

extern char** environ;

namespace quellin::platform {
namespace {

#if defined(__APPLE__)
constexpr std::string_view launcherName = "open";
#else
constexpr std::string_view launcherName = "xdg-open";
#endif

// The regular-file test is needed because X_OK also succeeds for a folder that may be searched.
// stat follows symbolic links, so a link to a program passes.
bool isExecutableFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Compares device and inode instead of text, so a symbolic link to the working folder, or a path
// with ".." in it, is still recognised.
bool isWorkingFolder(const std::string& folder) {
    struct stat here {};
    struct stat there {};
    return ::stat(".", &here) == 0 && ::stat(folder.c_str(), &there) == 0 && here.st_dev == there.st_dev &&
           here.st_ino == there.st_ino;
}

// Waits for the launcher on a thread of its own so it leaves no zombie.
void reapInBackground(pid_t pid) {
    try {
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the launcher stays a zombie until we exit.
    }
}

}  // namespace

Result<std::string> findLauncher(std::string_view program, std::string_view searchPath) {
    std::string name(program);
    while (true) {
        std::size_t colon = searchPath.find(':');
        // Without a further colon, substr takes the whole rest, so the last entry needs no special
        // case. "/usr/bin::/opt" gives "/usr/bin", "" and "/opt"; the empty entry means the
        // working folder, as does an empty searchPath.
        std::string_view entry = searchPath.substr(0, colon);
        std::string folder = entry.empty() ? std::string(".") : std::string(entry);
        std::string candidate = folder + "/" + name;
        if (isExecutableFile(candidate)) {
            // A relative entry is refused wherever it leads, because it is resolved against the
            // working folder. The refusal ends the search; later entries are not tried.
            if (entry.empty() || entry.front() != '/' || isWorkingFolder(folder)) {
                return fail("\"" + name + "\" would be started from the working folder; refusing to run it",
                            std::make_error_code(std::errc::operation_not_permitted));
            }
            return candidate;
        }
        if (colon == std::string_view::npos) break;
        searchPath.remove_prefix(colon + 1);
    }
    return fail("\"" + name + "\" not found in any folder of PATH", std::make_error_code(std::errc::no_such_file_or_directory));
}

Result<void> openBrowser(std::string_view address, std::chrono::milliseconds bound) {
    const char* searchPath = std::getenv("PATH");
    auto launcher = findLauncher(launcherName, searchPath ? searchPath : "");
    if (!launcher) return std::unexpected(launcher.error());

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    // We ignore SIGPIPE for our sockets; the launcher gets the default back.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // The signal set above takes effect only with this flag.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    // argv wants writable, null-terminated strings, and a string_view promises neither.
    std::string programName(launcherName);
    std::string url(address);
    char* arguments[] = {programName.data(), url.data(), nullptr};
    pid_t pid = 0;
    // posix_spawn does no PATH search of its own, so the file that was checked is the one started.
    // It returns the error number instead of setting errno.
    int error = ::posix_spawn(&pid, launcher->c_str(), &actions, &attributes, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) return systemFailure("could not start " + *launcher, {error, std::generic_category()});

    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (true) {
        int status = 0;
        // WNOHANG gives 0 while the child runs. Polling comes before the deadline test, so even a
        // bound of zero looks once.
        pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid) {
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
            std::string how = WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                                : "signal " + std::to_string(WTERMSIG(status));
            return fail(programName + " failed (" + how + ")", std::make_error_code(std::errc::no_such_process));
        }
        if (ended < 0 && errno != EINTR) return {};  // not ours to wait for any more
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    reapInBackground(pid);
    return {};
}

}  // namespace quellin::platform
