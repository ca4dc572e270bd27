#include "site/folder_following.hpp"

#include <exception>
#include <thread>

#include "calendar/local_display.hpp"

namespace quellin::site {
namespace {

std::int64_t nowInSeconds() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::seconds>(now).count();
}

void follow(const std::shared_ptr<CurrentRecords>& records, FolderWatch& watch) {
    for (;;) {
        std::this_thread::sleep_for(lookInterval);
        try {
            LookResult look = watch.look();
            // The page's "today" follows midnight as well.
            std::string today = toShamsiDate(nowInSeconds());
            if (look.any() || today != records->current()->todayJalali())
                records->publish(watch.records(), std::move(today), std::move(look.changes), look.unnamed);
        } catch (const std::exception&) {
            // Out of memory for this look: the served list stays as it was,
            // and the next look tries again.
        }
    }
}

}  // namespace

void startFollowingFolder(std::shared_ptr<CurrentRecords> records, FolderWatch watch) {
    std::thread([records = std::move(records), watch = std::move(watch)]() mutable { follow(records, watch); })
        .detach();
}

}  // namespace quellin::site
