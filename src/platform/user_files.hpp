#pragma once
// The program's own folders in the user's profile, and small private files in
// them (the access key, the catalogue index, the notes database). Only the user may read them.
#include <string>
#include <string_view>

#include "common/error.hpp"

namespace quellin::platform {

enum class UserFolder {
    Config,  // $XDG_CONFIG_HOME/quellin or ~/.config/quellin; %APPDATA%\Quellin
    Cache,   // $XDG_CACHE_HOME/quellin or ~/.cache/quellin; %LOCALAPPDATA%\Quellin
    Data,    // $XDG_DATA_HOME/quellin or ~/.local/share/quellin; %APPDATA%\Quellin
};

// The folder's absolute path (UTF-8), created owner-only when missing.
Result<std::string> programFolder(UserFolder kind);

// A whole file of the program's folders. Errors carry the system's code, so
// a missing file (std::errc::no_such_file_or_directory) can be told apart.
Result<std::string> readUserFile(const std::string& path);

// Replaces `path` atomically: the bytes go to a temporary owner-only file
// beside it, which is then renamed over it. A reader sees the old file or
// the new one, never a part.
Result<void> writeUserFile(const std::string& path, std::string_view bytes);

// Makes `path` an existing file that only the user may read or write: a
// missing one is created empty, an existing one loses any wider access bits.
// (A database library then opens it and gives its side files the same mode.)
Result<void> makePrivateFile(const std::string& path);

}  // namespace quellin::platform
