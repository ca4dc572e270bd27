#include "web/serving_phase.hpp"

#include <chrono>
#include <exception>
#include <string>

#include "calendar/local_display.hpp"
#include "common/console.hpp"
#include "page/page.hpp"
#include "platform/launcher.hpp"
#include "web/folder_following.hpp"
#include "web/http_server.hpp"
#include "web/listener.hpp"
#include "web/site.hpp"

namespace quellin::web {
namespace {

// What the connection threads read, and the listener they came from. Never
// freed: detached threads may still use both while the process exits.
struct ServingState {
    Site site;
    Listener listener;
};

std::int64_t nowInSeconds() {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::seconds>(now).count();
}

}  // namespace

int runServingPhase(Catalogue& catalogue, const CommandLine& options) {
    const std::size_t accepted = catalogue.records.size();
    Site site;
    site.assets = page::assets();
    try {
        std::string todayJalali = toShamsiDate(nowInSeconds());
        // Versions of another run never match this one's.
        const auto firstVersion = static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count());
        site.records = std::make_shared<CurrentRecords>(page::pageTemplate(), std::move(catalogue.records),
                                                        std::move(todayJalali), firstVersion);
        // Made now, before the start lines, as the start-up page always was;
        // the JSON of /api/records waits for its first request.
        site.records->current()->htmlContent();
    } catch (const std::exception& error) {
        // The encodings cannot fail for these field types; only memory can run out.
        writeLine(Stream::Err, std::string("❌ Error generating JSON: ") + error.what());
        return 1;
    }

    auto listener = findFreeListener();
    if (!listener) {
        writeLine(Stream::Err, "❌ " + listener.error().message);
        return 1;
    }
    site.port = listener->port;
    static ServingState* state = nullptr;  // reachable for the process's whole life
    state = new ServingState{std::move(site), std::move(*listener)};

    std::string address = "http://127.0.0.1:" + std::to_string(state->listener.port) + "/";
    writeLine(Stream::Out, "🌐 Starting server at " + address);
    writeLine(Stream::Out, "✅ Opened in browser");
    writeLine(Stream::Out, "\n✅ Processed " + std::to_string(accepted) + " of " +
                               std::to_string(catalogue.filesFound) + " files successfully");

    if (auto opened = platform::openBrowser(address); !opened) {
        writeLine(Stream::Err, "⚠️ Could not open browser: " + opened.error().message);
    }
    if (options.watching == Watching::FollowChanges) {
        startFollowingFolder(state->site.records, FolderWatch(options.depth, std::move(catalogue.files), catalogue.listedAt,
                                                              std::move(catalogue.index),
                                                              std::move(catalogue.otherEntries)));
    }

    auto served = serveForever(state->listener, state->site);
    boost::system::error_code ignored;
    state->listener.acceptor.close(ignored);
    writeLine(Stream::Err, "❌ Server error: " + (served ? std::string("listener closed") : served.error().message));
    return 1;
}

}  // namespace quellin::web
