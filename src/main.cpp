// Quellin: catalogue the recordings of the current folder, then serve the
// dashboard for them on 127.0.0.1.
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue_run.hpp"
#include "common/build_version.hpp"
#include "catalogue/disk_folder.hpp"
#include "common/command_line.hpp"
#include "common/console.hpp"
#include "common/escaped_failure.hpp"
#include "platform/console_window.hpp"
#include "platform/process_setup.hpp"
#include "site/serving_phase.hpp"

namespace {

int run(int argc, char** argv) {
    std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    auto options = quellin::parseCommandLine(arguments);
    if (!options) {
        quellin::writeLine(quellin::Stream::Err, "\u274C " + options.error().message);
        quellin::writeLine(quellin::Stream::Err, quellin::commandLineUsage());
        return 2;
    }
    if (options->help) {
        quellin::writeLine(quellin::Stream::Out, quellin::commandLineUsage());
        return 0;
    }
    if (options->version) {
        quellin::writeLine(quellin::Stream::Out, quellin::versionLine());
        return 0;
    }
    // The recordings folder is the working folder; a catalogue that outlives
    // this function (following it while serving) reads it through `folder`.
    static quellin::DiskFolder folder(".");
    auto absolutePath = folder.absolutePath();
    auto catalogue = quellin::runCatalogue(*options, folder,
                                           absolutePath ? std::optional(std::move(*absolutePath)) : std::nullopt);
    if (!catalogue) return catalogue.error().status;
    return quellin::site::runServingPhase(*catalogue, *options);
}

}  // namespace

// Serving runs until the process is ended, so every return here is an early
// end, whose reason the user must be able to read.
int main(int argc, char** argv) {
    quellin::platform::prepareProcess();
    quellin::reportEscapesOnTerminate(quellin::platform::holdConsoleBeforeExit);
    int status = 1;
    try {
        status = run(argc, argv);
    } catch (...) {
        status = quellin::reportEscapedFailure(std::current_exception());
    }
    quellin::platform::holdConsoleBeforeExit();
    return status;
}
