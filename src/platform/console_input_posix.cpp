#include "platform/console_input.hpp"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

namespace quellin::platform {

void forEachInputLine(const std::function<void()>& onLine) {
    // Reading the terminal from the background would stop the whole process.
    std::signal(SIGTTIN, SIG_IGN);
    char buffer[512];
    for (;;) {
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count == 0) return;
        if (count < 0) {
            if (errno == EINTR) continue;
            // In the background (EIO) or non-blocking (EAGAIN): the user may
            // bring the program back to the foreground later.
            if (errno == EIO || errno == EAGAIN) {
                std::this_thread::sleep_for(std::chrono::seconds(1));
                continue;
            }
            return;
        }
        for (ssize_t i = 0; i < count; ++i) {
            if (buffer[i] == '\n') onLine();
        }
    }
}

}  // namespace quellin::platform
