#include "site/serving_phase.hpp"

#include <chrono>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

#include "calendar/local_display.hpp"
#include "common/console.hpp"
#include "page/page.hpp"
#include "platform/descriptor_limit.hpp"
#include "platform/launcher.hpp"
#include "platform/user_files.hpp"
#include "platform/working_folder.hpp"
#include "server/http_server.hpp"
#include "server/listener.hpp"
#include "server/port_selection.hpp"
#include "site/access_key.hpp"
#include "site/folder_following.hpp"
#include "site/real_names.hpp"
#include "site/request_handler.hpp"
#include "site/site.hpp"

namespace quellin::site {
namespace {

// What the connections read, and the listener they came from. Never freed:
// connection handlers may still use both while the process exits.
struct ServingState {
    Site site;
    server::Listener listener;
    SiteHandler handler{site};
};

std::int64_t nowInSeconds() {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::seconds>(now).count();
}

// PORT's value; a value that names no usable port is said so, not ignored.
std::uint16_t portAskedFor() {
    const char* variable = std::getenv("PORT");
    if (variable == nullptr || variable[0] == '\0') return server::defaultPort;
    if (auto port = server::usablePort(variable)) return *port;
    writeLine(Stream::Err, "⚠️ PORT value \"" + std::string(variable) + "\" is not a usable port number; using " +
                               std::to_string(server::defaultPort));
    return server::defaultPort;
}

// The key kept in the user's configuration folder; when it cannot be kept,
// a key for this run only, so the recordings stay private either way.
Result<std::string> accessKeyFor(KeyRenewal renewal) {
    auto folder = platform::programFolder(platform::UserFolder::Config);
    auto kept = folder ? keptAccessKey(*folder, renewal) : std::unexpected(folder.error());
    if (kept) return kept;
    writeLine(Stream::Err, "⚠️ Could not keep the access key, so the address works for this run only: " +
                               kept.error().message);
    return makeAccessKey();
}

// The browser asks for the page and then, at once, for its records in
// columns: both are made beside the start of serving rather than before it or
// on those first requests. Without a thread, or without the memory, the first
// requests make them.
void preparePageAndColumns(std::shared_ptr<const RecordsSnapshot> snapshot) {
    try {
        std::thread([snapshot = std::move(snapshot)] {
            try {
                snapshot->htmlContent();
                snapshot->recordColumns();
            } catch (const std::exception&) {
                // Left to the first request, which tries again.
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread: the first request makes them.
    }
}

// The user's notes database. Without one (or with one that is damaged) the
// viewer serves on with notes off; one of a newer program is read-only.
void openNotes(Site& site) {
    auto folder = platform::workingFolderPath();
    auto data = platform::programFolder(platform::UserFolder::Data);
    Result<std::unique_ptr<notes::NotesStore>> store = std::unexpected(Error{});
    if (!folder) store = std::unexpected(folder.error());
    else if (!data) store = std::unexpected(data.error());
    else store = notes::NotesStore::open(*data + "/notes.db");
    if (!store) {
        site.notesUnavailable = store.error().message;
        writeLine(Stream::Err, "⚠️ Notes are off: " + site.notesUnavailable);
        return;
    }
    if (!(*store)->readOnlyReason().empty()) writeLine(Stream::Err, "⚠️ " + (*store)->readOnlyReason());
    site.notes = std::move(*store);
    site.notesFolder = std::move(*folder);
}

}  // namespace

int runServingPhase(Catalogue& catalogue, const CommandLine& options) {
    platform::raiseDescriptorLimit();
    const std::size_t accepted = catalogue.records.size();
    Site site;
    site.assets = page::assets();
    try {
        std::string todayJalali = toShamsiDate(nowInSeconds());
        site.realNames = realNamesOf(catalogue.records);
        // Versions of another run never match this one's.
        const auto firstVersion = static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count());
        site.records = std::make_shared<CurrentRecords>(page::pageTemplate(), std::move(catalogue.records),
                                                        std::move(todayJalali), firstVersion);
    } catch (const std::exception& error) {
        // Nothing here can fail but memory running out.
        writeLine(Stream::Err, std::string("❌ Error generating JSON: ") + error.what());
        return 1;
    }
    auto key = accessKeyFor(options.key);
    if (!key) {
        writeLine(Stream::Err, "❌ Could not make an access key: " + key.error().message);
        return 1;
    }
    site.accessKey = std::move(*key);
    openNotes(site);

    const std::uint16_t preferred = portAskedFor();
    auto listener = server::findFreeListener(preferred);
    if (!listener) {
        writeLine(Stream::Err, "❌ " + listener.error().message);
        return 1;
    }
    site.port = listener->port;
    static ServingState* state = nullptr;  // reachable for the process's whole life
    state = new ServingState{std::move(site), std::move(*listener)};

    if (state->listener.port != preferred) {
        writeLine(Stream::Out, "port " + std::to_string(preferred) + " is busy; using " +
                                   std::to_string(state->listener.port));
    }
    server::Acceptor& acceptor = server::startAccepting(state->listener, state->handler);
    std::string address =
        "http://127.0.0.1:" + std::to_string(state->listener.port) + "/?key=" + state->site.accessKey;
    writeLine(Stream::Out, "🌐 Starting server at " + address);
    preparePageAndColumns(state->site.records->current());
    auto opened = platform::openBrowser(address);
    if (opened) writeLine(Stream::Out, "✅ Opened in browser");
    writeLine(Stream::Out, "\n✅ Processed " + std::to_string(accepted) + " of " +
                               std::to_string(catalogue.filesFound) + " files successfully");
    if (!opened) writeLine(Stream::Err, "⚠️ Could not open browser: " + opened.error().message);
    if (options.watching == Watching::FollowChanges) {
        startFollowingFolder(state->site.records, FolderWatch(options.depth, std::move(catalogue.files), catalogue.listedAt,
                                                              std::move(catalogue.index),
                                                              std::move(catalogue.otherEntries)));
    }

    auto served = server::serveForever(acceptor);
    boost::system::error_code ignored;
    state->listener.acceptor.close(ignored);
    writeLine(Stream::Err, "❌ Server error: " + (served ? std::string("listener closed") : served.error().message));
    return 1;
}

}  // namespace quellin::site
