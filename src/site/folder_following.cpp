#include "site/folder_following.hpp"

#include <exception>
#include <thread>

#include "calendar/local_display.hpp"
#include "common/wall_clock.hpp"
#include "common/console.hpp"
#include "platform/free_memory.hpp"

namespace quellin::site {
namespace {

void follow(const std::shared_ptr<CurrentRecords>& records, FolderCatalogue& catalogue) {
    for (;;) {
        std::this_thread::sleep_for(lookInterval);
        try {
            LookResult look = catalogue.look();
            if (!look.skipLines.empty()) writeLine(Stream::Out, look.skipLines);
            // The page's "today" follows midnight as well.
            std::string today = toShamsiDate(wallClockSeconds());
            if (look.any() || today != records->current()->todayJalali()) {
                records->publish(catalogue.records(), std::move(today), std::move(look.changes), look.unnamed);
                platform::returnFreeMemory();  // the list replaced, unless a request still holds it
            }
        } catch (const std::exception&) {
            // Out of memory for this look: the served list stays as it was,
            // and the next look tries again.
        }
    }
}

}  // namespace

void startFollowingFolder(std::shared_ptr<CurrentRecords> records, std::unique_ptr<FolderCatalogue> catalogue) {
    std::thread([records = std::move(records), catalogue = std::move(catalogue)] { follow(records, *catalogue); })
        .detach();
}

}  // namespace quellin::site
