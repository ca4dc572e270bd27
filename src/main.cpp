// Quellin: catalogue the recordings of the current folder, then serve the
// dashboard for them on 127.0.0.1.
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue_run.hpp"
#include "common/command_line.hpp"
#include "common/console.hpp"
#include "platform/process_setup.hpp"
#include "web/serving_phase.hpp"

int main(int argc, char** argv) {
    quellin::platform::prepareProcess();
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
    auto catalogue = quellin::runCatalogue(*options);
    if (!catalogue) return catalogue.error().status;
    return quellin::web::runServingPhase(*catalogue, *options);
}
