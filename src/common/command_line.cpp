/*
 * Turns the arguments into a CommandLine in one pass from left to right, starting from the
 * defaults. The first argument it cannot accept ends the pass with an error, even after --help,
 * which only sets a flag here.
 */
#include "common/command_line.hpp"

#include <optional>

namespace quellin {

namespace {

// A whole number of seconds up to a day.
std::optional<std::int64_t> secondsIn(std::string_view text) {
    // Five digits at most keep the sum below 100000, so it cannot overflow before the limit is
    // tested; "086400" is refused for its length, while "00010" gives 10.
    if (text.empty() || text.size() > 5) return std::nullopt;
    std::int64_t seconds = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        // "45" gives 0 * 10 + 4 = 4, then 4 * 10 + 5 = 45.
        seconds = seconds * 10 + (c - '0');
    }
    if (seconds > 86'400) return std::nullopt;
    return seconds;
}

}  // namespace

Result<CommandLine> parseCommandLine(std::span<const std::string_view> arguments) {
    CommandLine options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (argument == "--settle") {
            // A missing value and an unusable one both end up as nullopt and share one message.
            const auto seconds = i + 1 < arguments.size() ? secondsIn(arguments[i + 1]) : std::nullopt;
            if (!seconds)
                return fail("--settle takes a number of seconds from 0 to 86400",
                            std::make_error_code(std::errc::invalid_argument));
            options.settleSeconds = *seconds;
            // Steps over the value, which would otherwise be read as an unknown option. When
            // --settle is repeated, the last one counts.
            ++i;
        } else if (argument == "--no-index") {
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
    // The default of 10 is written out here and has to be kept in step with defaultSettleSeconds.
    // The text ends without a line break.
    return "Usage: quellin-player [options]\n"
           "Catalogues the .wav and .mp3 recordings of the current folder and serves\n"
           "their dashboard on 127.0.0.1 (port from PORT, else 4321).\n"
           "\n"
           "  -r, --recursive  also list the recordings of every sub-folder\n"
           "      --once       serve the recordings found at start-up only\n"
           "      --no-index   read every recording; neither read nor write the index\n"
           "      --new-key    replace the access key (open pages stop working)\n"
           "      --settle SECONDS  read a new or changed recording once it has stayed\n"
           "                   unchanged this long (default 10)\n"
           "  -V, --version    print the version and the system it was built for\n"
           "  -h, --help       print this help";
}

}  // namespace quellin
