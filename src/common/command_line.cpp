#include "common/command_line.hpp"

namespace quellin {

Result<CommandLine> parseCommandLine(std::span<const std::string_view> arguments) {
    CommandLine options;
    for (std::string_view argument : arguments) {
        if (argument == "--no-index") {
            options.index = IndexUse::Off;
        } else if (argument == "--recursive" || argument == "-r") {
            options.depth = FolderDepth::Recursive;
        } else if (argument == "--once") {
            options.watching = Watching::StartUpOnly;
        } else if (argument == "--new-key") {
            options.key = KeyRenewal::NewKey;
        } else if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument == "--version" || argument == "-V") {
            options.version = true;
        } else {
            return fail("unknown option " + std::string(argument), std::make_error_code(std::errc::invalid_argument));
        }
    }
    return options;
}

std::string commandLineUsage() {
    return "Usage: quellin-player [options]\n"
           "Catalogues the .wav and .mp3 recordings of the current folder and serves\n"
           "their dashboard on 127.0.0.1 (port from PORT, else 4321).\n"
           "\n"
           "  -r, --recursive  also list the recordings of every sub-folder\n"
           "      --once       serve the recordings found at start-up only\n"
           "      --no-index   read every recording; neither read nor write the index\n"
           "      --new-key    replace the access key (old addresses stop working)\n"
           "  -V, --version    print the version and the system it was built for\n"
           "  -h, --help       print this help";
}

}  // namespace quellin
