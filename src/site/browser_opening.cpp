/*
 * Writes a forwarding page under a random name, has the browser open that file, and deletes it
 * afterwards. Each path enters a shared, locked list before the file is written and leaves it
 * after the file is removed, so an exit in between still finds it. Removal comes from a failed
 * step, a detached thread or the exit handler.
 */
#include "site/browser_opening.hpp"

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/launcher.hpp"
#include "platform/runtime_folder.hpp"
#include "platform/user_files.hpp"
#include "site/page_address.hpp"
#include "site/secret_text.hpp"

namespace quellin::site {
namespace {

constexpr auto forwardingLifetime = std::chrono::minutes(1);

// The forwarding pages not yet removed, for the program's normal end.
struct Leftovers {
    std::mutex lock;
    std::vector<std::string> paths;
};

Leftovers& leftovers() {
    // The initialiser of a local static runs once even with several threads, so one exit handler
    // is registered.
    static Leftovers* kept = [] {
        auto* made = new Leftovers;  // never freed: the exit handler reads it
        std::atexit([] {
            std::lock_guard guard(leftovers().lock);
            for (const std::string& path : leftovers().paths) platform::removeRuntimeFile(path);
        });
        return made;
    }();
    return *kept;
}

void removeNow(const std::string& path) {
    platform::removeRuntimeFile(path);
    std::lock_guard guard(leftovers().lock);
    std::erase(leftovers().paths, path);
}

void removeLater(const std::string& path) {
    try {
        // The path is captured by copy, since the detached thread outlives the caller's string.
        std::thread([path] {
            std::this_thread::sleep_for(forwardingLifetime);
            removeNow(path);
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: removed at the end of the program.
    }
}

}  // namespace

Result<void> openBrowserAt(std::string_view address) {
    auto folder = platform::privateRuntimeFolder();
    if (!folder) return std::unexpected(folder.error());
    auto name = randomHex(8);
    if (!name) return std::unexpected(name.error());
    const std::string path = platform::runtimeFilePath(*folder, "open-" + *name + ".html");
    {
        std::lock_guard guard(leftovers().lock);
        leftovers().paths.push_back(path);
    }
    if (auto written = platform::writeUserFile(path, forwardingPage(address)); !written) {
        // A partly written page may exist, so it is removed here rather than a minute later.
        removeNow(path);
        return written;
    }
    auto opened = platform::openBrowser(path);
    if (!opened) {
        removeNow(path);
        return opened;
    }
    removeLater(path);
    return {};
}

}  // namespace quellin::site
