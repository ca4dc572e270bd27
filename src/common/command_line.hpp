#pragma once
// The program's command-line options. Every option is off unless given.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/error.hpp"

namespace quellin {

enum class IndexUse { ReadAndWrite, Off };        // --no-index
enum class FolderDepth { TopOnly, Recursive };    // --recursive, -r
enum class Watching { FollowChanges, StartUpOnly }; // --once
enum class KeyRenewal { KeepKey, NewKey };        // --new-key

// How long a new or changed file must stay unchanged before it is read.
inline constexpr std::int64_t defaultSettleSeconds = 10;

struct CommandLine {
    IndexUse index = IndexUse::ReadAndWrite;
    FolderDepth depth = FolderDepth::TopOnly;
    Watching watching = Watching::FollowChanges;
    KeyRenewal key = KeyRenewal::KeepKey;
    std::int64_t settleSeconds = defaultSettleSeconds;  // --settle SECONDS
    bool help = false;  // --help, -h
    bool version = false;  // --version, -V
};

// The options after the program name; an unknown option is an error that
// names it.
Result<CommandLine> parseCommandLine(std::span<const std::string_view> arguments);

// What --help prints.
std::string commandLineUsage();

}  // namespace quellin
