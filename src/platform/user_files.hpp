#pragma once
// The program's own folders in the user's profile, and small private files in
// them (the access key, the catalogue index, the notes database). Only the user may use them: a
// file that another account could have read or put there is not trusted.
#include <cstdint>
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

// What keepFolderPrivate found.
struct FolderPrivacy {
    // Other accounts had access to the folder: it is owner-only now, but what
    // it held may have been read or put there by them.
    bool wasOpen = false;
    std::string notice;  // says so, for the console: "Other accounts had access to ... (mode 0755); ..."
};

// Makes the user's own folder owner-only. Fails with Failure::UnsafeUserFile
// for a folder of another account, or for something that is not a folder.
// (Windows: the folders under the profile are the user's; their access lists
// are not checked.)
Result<FolderPrivacy> keepFolderPrivate(const std::string& folder);

// A whole file of the program's folders. It is opened without following a
// symbolic link and without waiting (a pipe in its place would hold a read
// for ever), and read only when it is a regular file of at most `maxBytes`
// that only the user may use. Errors carry the system's code (a missing file:
// std::errc::no_such_file_or_directory), or Failure::UnsafeUserFile with the
// reason in the message.
Result<std::string> readUserFile(const std::string& path, std::uint64_t maxBytes);

// Replaces `path` atomically: the bytes go to a temporary owner-only file
// beside it, which is then renamed over it. A reader sees the old file or
// the new one, never a part.
Result<void> writeUserFile(const std::string& path, std::string_view bytes);

// Makes `path` an existing file that only the user may use: a missing one is
// created empty (mode 600), one that others could only read becomes mode 600.
// Fails with Failure::UnsafeUserFile for a link, something not a regular
// file, another account's file or one that others may write. (A database
// library then opens it and gives its side files the same mode.)
Result<void> makePrivateFile(const std::string& path);

// A temporary of writeUserFile untouched for this long belongs to a write
// that was cut short: no write takes that long.
inline constexpr std::int64_t staleTemporarySeconds = 10 * 60;

// Removes the stale temporaries of writeUserFile(path) that an ended run
// left behind; another run's write in progress is left alone. Returns how
// many went.
std::size_t removeStaleTemporaries(const std::string& path);

}  // namespace quellin::platform
