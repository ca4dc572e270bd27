#include "site/serving_phase.hpp"

#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "calendar/local_display.hpp"
#include "common/console.hpp"
#include "common/wall_clock.hpp"
#include "page/page.hpp"
#include "platform/descriptor_limit.hpp"
#include "platform/user_files.hpp"
#include "server/http_server.hpp"
#include "server/listener.hpp"
#include "server/port_selection.hpp"
#include "site/access_key.hpp"
#include "site/browser_opening.hpp"
#include "site/folder_following.hpp"
#include "site/notes_opening.hpp"
#include "site/page_address.hpp"
#include "site/page_filling.hpp"
#include "site/request_handler.hpp"
#include "site/site.hpp"
#include "site/ticket_lines.hpp"

namespace quellin::site {
namespace {

// What the connections read, and the listener they came from. Never freed:
// connection handlers may still use both while the process exits.
struct ServingState {
    Site site;
    server::Listener listener;
    SiteHandler handler{site};
};

// PORT's value; a value that names no usable port is said so, not ignored.
std::uint16_t portAskedFor() {
    const char* variable = std::getenv("PORT");
    if (variable == nullptr || variable[0] == '\0') return server::defaultPort;
    if (auto port = server::usablePort(variable)) return *port;
    writeLine(Stream::Err, "⚠️ PORT value \"" + std::string(variable) + "\" is not a usable port number; using " +
                               std::to_string(server::defaultPort));
    return server::defaultPort;
}

// Whether QUELLIN_DEBUG (a comma-separated list) names `topic`.
bool debugging(std::string_view topic) {
    const char* variable = std::getenv("QUELLIN_DEBUG");
    if (variable == nullptr) return false;
    std::string_view topics = variable;
    while (!topics.empty()) {
        const std::size_t comma = topics.find(',');
        if (topics.substr(0, comma) == topic) return true;
        if (comma == std::string_view::npos) break;
        topics.remove_prefix(comma + 1);
    }
    return false;
}

// The key kept in the user's configuration folder; when it cannot be kept,
// a key for this run only, so the recordings stay private either way.
Result<std::string> accessKeyFor(KeyRenewal renewal) {
    auto folder = platform::programFolder(platform::UserFolder::Config);
    auto kept = folder ? keptAccessKey(*folder, renewal) : std::unexpected(folder.error());
    if (kept) return kept;
    writeLine(Stream::Err, "⚠️ Could not keep the access key, so open pages keep working for this run only: " +
                               kept.error().message);
    return makeAccessKey();
}

// The page asks for its first data and then, at once, for its records in
// columns: both are made beside the start of serving rather than before it or
// on those first requests. Without a thread the first requests make them;
// without the memory the program ends with its one line (current_records.cpp).
// `report` says when both are made, or left (QUELLIN_DEBUG=preparation).
void preparePageDataAndColumns(std::shared_ptr<const RecordsSnapshot> snapshot, bool report) {
    try {
        std::thread([snapshot = std::move(snapshot), report] {
            try {
                snapshot->pageData();
                snapshot->prepareColumns();
                if (report) writeLine(Stream::Err, "page and columns made");
            } catch (const std::exception&) {
                // Left to the first request, which tries again.
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread: the first request makes them.
        if (report) writeLine(Stream::Err, "page and columns left to the first requests");
    }
}

}  // namespace

int runServingPhase(Catalogue& catalogue, const CommandLine& options) {
    const auto descriptorLimit = platform::raiseDescriptorLimit();
    const SharedRecords& records = catalogue.catalogue->records();
    const std::size_t accepted = records->size();
    Site site;
    site.assets = page::assets();
    try {
        std::string todayJalali = toShamsiDate(wallClockSeconds());
        // Versions of another run never match this one's.
        const auto firstVersion = static_cast<std::uint64_t>(wallClockMilliseconds());
        site.records = std::make_shared<CurrentRecords>(records, std::move(todayJalali), firstVersion);
        site.shell = generateShell(page::pageTemplate());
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
    server::ServerLimits limits;
    limits.connections = server::connectionCapacity(descriptorLimit);
    limits.reportConnectionEnds = debugging("connections");
    server::Acceptor& acceptor = server::startAccepting(state->listener, state->handler, limits);
    const std::uint16_t port = state->listener.port;
    // One ticket for the printed address, another for the browser opened here.
    auto printed = state->site.tickets->issue();
    auto launched = printed ? state->site.tickets->issue() : printed;
    if (!launched) {
        writeLine(Stream::Err, "❌ Could not make an access ticket: " + launched.error().message);
        return 1;
    }
    writeLine(Stream::Out, "🌐 Starting server at " + pageAddress(port, *printed));
    preparePageDataAndColumns(state->site.records->current(), debugging("preparation"));
    startTicketLines(state->site.tickets, port);
    // The launcher's end is waited for (a few seconds at most) before saying
    // the page opened; serving does not wait for it.
    auto announce = [address = pageAddress(port, *launched),
                     processed = "\n✅ Processed " + std::to_string(accepted) + " of " +
                                 std::to_string(catalogue.filesFound) + " files successfully"] {
        auto opened = openBrowserAt(address);
        if (opened) writeLine(Stream::Out, "✅ Opened in browser");
        writeLine(Stream::Out, processed);
        if (!opened) writeLine(Stream::Err, "⚠️ Could not open browser: " + opened.error().message);
    };
    try {
        std::thread(announce).detach();
    } catch (const std::system_error&) {
        announce();  // no thread to spare: serving starts once the launcher has ended
    }
    if (options.watching == Watching::FollowChanges) startFollowingFolder(state->site.records, std::move(catalogue.catalogue));

    auto served = server::serveForever(acceptor);
    boost::system::error_code ignored;
    state->listener.acceptor.close(ignored);
    writeLine(Stream::Err, "❌ Server error: " + (served ? std::string("listener closed") : served.error().message));
    return 1;
}

}  // namespace quellin::site
