/*
 * Finds and creates the program's folders from the XDG variables or HOME, and reads, replaces and
 * prepares small files whose use is kept to the current account. Reading and makePrivateFile share
 * openOwnFile, which judges the open descriptor rather than the path, so the later steps act on
 * the very file that was checked. Writing takes another route: a fresh temporary is filled,
 * flushed and renamed over the target. A run that dies midway leaves that temporary behind, and
 * removeStaleTemporaries finds it again through the prefix both build with temporaryPrefix.
 */
#include "platform/user_files.hpp"

#include "platform/large_pages.hpp"
#include "platform/system_error.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>

namespace quellin::platform {
namespace {

// errno values saved by the callers, in the platform's one error style.
std::unexpected<Error> systemFailure(const std::string& what, int code) {
    // Qualified, because inside the unnamed namespace the plain name would find only this helper,
    // which hides the shared one. The generic category lets callers compare the error with
    // std::errc values.
    return platform::systemFailure(what, std::error_code(code, std::generic_category()));
}

// Creates each missing folder of `path`; only the last one gets mode 700,
// the parents are the usual ones (~/.config may not exist yet).
Result<void> makeFolders(const std::string& path) {
    // Starts at 1 to pass over the root slash: "/home/u/.config/quellin" tries "/home", "/home/u"
    // and "/home/u/.config" here and leaves the last name to the call below.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string parent = path.substr(0, slash);
        if (::mkdir(parent.c_str(), 0755) != 0 && errno != EEXIST) return systemFailure("mkdir " + parent, errno);
    }
    // The mode counts only for a folder made here; one that exists keeps its own until
    // keepFolderPrivate tightens it.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return systemFailure("mkdir " + path, errno);
    return {};
}

std::unexpected<Error> unsafe(std::string reason) { return fail(std::move(reason), Failure::UnsafeUserFile); }

// "mode 0644": the permission bits as ls and chmod write them.
std::string modeText(mode_t mode) {
    std::string text = "mode 0";
    // Takes three bits at a time from the top: for 0644 the shifts 6, 3 and 0 give 6, 4 and 4. The
    // file type bits lie higher and are masked off.
    for (int shift = 6; shift >= 0; shift -= 3) text += static_cast<char>('0' + ((mode >> shift) & 7));
    return text;
}

// The temporaries of a file's writes: the file's name, this and a random number.
std::string temporaryPrefix(const std::string& path) { return path + ".tmp-"; }

// An open descriptor with the status read from it. Nothing closes it on destruction, so whoever
// receives one must close it on each way out.
struct OpenedOwnFile {
    int descriptor;
    struct stat status;
};

// Opens `path` without following a link or waiting on a pipe (O_NONBLOCK),
// with its status; refuses what is no regular file of this account. The
// caller closes the descriptor.
Result<OpenedOwnFile> openOwnFile(const std::string& path, int flags) {
    // The 0600 matters only when `flags` holds O_CREAT, as makePrivateFile passes it. O_CLOEXEC
    // keeps the descriptor out of programs this process starts.
    const int descriptor = ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        const int code = errno;
        if (code == ELOOP) return unsafe(path + " is a symbolic link");
        return systemFailure("open " + path, code);
    }
    OpenedOwnFile opened{descriptor, {}};
    std::string refusal;
    if (::fstat(descriptor, &opened.status) != 0) {
        // Saved first, since close may overwrite errno.
        const int code = errno;
        ::close(descriptor);
        return systemFailure("stat " + path, code);
    }
    if (!S_ISREG(opened.status.st_mode)) refusal = path + " is not a regular file";
    else if (opened.status.st_uid != ::geteuid()) refusal = path + " belongs to another account";
    if (!refusal.empty()) {
        ::close(descriptor);
        return unsafe(refusal);
    }
    return opened;
}

}  // namespace

Result<std::string> programFolder(UserFolder kind) {
    const char* variable = kind == UserFolder::Config ? "XDG_CONFIG_HOME"
                           : kind == UserFolder::Cache ? "XDG_CACHE_HOME"
                                                       : "XDG_DATA_HOME";
    const char* fallback = kind == UserFolder::Config ? "/.config" : kind == UserFolder::Cache ? "/.cache" : "/.local/share";
    std::string base;
    // A relative XDG value is ignored, as the freedesktop rules for these folders say.
    if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') {
        // The variable's value replaces the fallback too: XDG_CONFIG_HOME=/srv/conf leads to
        // /srv/conf/quellin, while HOME=/home/u leads to /home/u/.config/quellin.
        base = value;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        base = std::string(home) + fallback;
    } else {
        return fail(std::string("neither ") + variable + " nor HOME names an absolute folder",
                    std::make_error_code(std::errc::no_such_file_or_directory));
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    std::string folder = base + "/quellin";
    if (auto made = makeFolders(folder); !made) return std::unexpected(made.error());
    return folder;
}

Result<FolderPrivacy> keepFolderPrivate(const std::string& folder) {
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) return systemFailure("stat " + folder, errno);
    if (!S_ISDIR(status.st_mode)) return unsafe(folder + " is not a folder");
    // Must come before the chmod: a process running as root could otherwise change another
    // account's folder.
    if (status.st_uid != ::geteuid()) return unsafe(folder + " belongs to another account");
    FolderPrivacy privacy;
    // 077 covers the group's and others' bits: 0755 leaves 055 and is tightened, 0700 leaves 0 and
    // is reported as not open.
    if ((status.st_mode & 077) != 0) {
        if (::chmod(folder.c_str(), 0700) != 0) return systemFailure("chmod " + folder, errno);
        privacy.wasOpen = true;
        // `status` still holds the mode from before the chmod, which is the one the notice has to
        // show.
        privacy.notice =
            "Other accounts had access to " + folder + " (" + modeText(status.st_mode) + "); it is private now";
    }
    return privacy;
}

Result<std::string> readUserFile(const std::string& path, std::uint64_t maxBytes) {
    auto opened = openOwnFile(path, O_RDONLY);
    if (!opened) return std::unexpected(opened.error());
    const int descriptor = opened->descriptor;
    const struct stat& status = opened->status;
    std::string refusal;
    // Any bit for others refuses the read, so 0640 fails with 040 left over. The mode is not
    // repaired here, unlike in makePrivateFile.
    if ((status.st_mode & 077) != 0)
        refusal = "other accounts may use " + path + " (" + modeText(status.st_mode) + ")";
    else if (static_cast<std::uint64_t>(status.st_size) > maxBytes)
        refusal = path + " is larger than " + std::to_string(maxBytes) + " bytes";
    if (!refusal.empty()) {
        ::close(descriptor);
        return unsafe(refusal);
    }
    std::string bytes;
    // The size is only a hint for the reservation, already held to maxBytes above; the loop reads
    // until end of file whatever it said.
    if (status.st_size > 0) reserveLarge(bytes, static_cast<std::size_t>(status.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            const int code = errno;
            ::close(descriptor);
            return systemFailure("read " + path, code);
        }
        if (count == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(count));
        // A file that grows while it is read is held to the same bound.
        if (bytes.size() > maxBytes) {
            ::close(descriptor);
            return unsafe(path + " is larger than " + std::to_string(maxBytes) + " bytes");
        }
    }
    ::close(descriptor);
    return bytes;
}

Result<void> writeUserFile(const std::string& path, std::string_view bytes) {
    // Beside the target on purpose: rename works only within one file system, and there it
    // replaces the old file in one step.
    const std::string temporary = temporaryPrefix(path) + std::to_string(std::random_device{}());
    // O_EXCL refuses a name that already exists, even as a link, so the bytes never land in an
    // older file. A clash of random numbers is returned as an error, not retried.
    const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor < 0) return systemFailure("create " + temporary, errno);
    while (!bytes.empty()) {
        const ssize_t count = ::write(descriptor, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            const int code = errno;
            ::close(descriptor);
            ::unlink(temporary.c_str());
            return systemFailure("write " + temporary, code);
        }
        // write may accept only part of the bytes; the next round goes on with the rest.
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    // The contents go to disk before the rename; in the other order a crash could leave the final
    // name on a partial file. A late write error may show up only in close, so its result counts
    // too.
    if (::fsync(descriptor) != 0 || ::close(descriptor) != 0) {
        const int code = errno;
        ::unlink(temporary.c_str());
        return systemFailure("write " + temporary, code);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int code = errno;
        ::unlink(temporary.c_str());
        return systemFailure("rename " + temporary, code);
    }
    return {};
}

Result<void> makePrivateFile(const std::string& path) {
    // Without O_TRUNC or O_EXCL an existing file is opened with its contents untouched.
    auto opened = openOwnFile(path, O_RDWR | O_CREAT);
    if (!opened) return std::unexpected(opened.error());
    const int descriptor = opened->descriptor;
    const struct stat& status = opened->status;
    // Mode 0664 has 020 in common with 022 and is refused as it stands; 0644 has nothing there but
    // 044 in common with 077, so it becomes 0600.
    std::string refusal;
    // Writable by others: what it holds may be theirs. Only readable: it is
    // the user's own, and private from now on.
    if ((status.st_mode & 022) != 0)
        refusal = "other accounts may write " + path + " (" + modeText(status.st_mode) + ")";
    else if ((status.st_mode & 077) != 0 && ::fchmod(descriptor, 0600) != 0) {
        const int code = errno;
        ::close(descriptor);
        return systemFailure("chmod " + path, code);
    }
    ::close(descriptor);
    if (!refusal.empty()) return unsafe(refusal);
    return {};
}

std::size_t removeStaleTemporaries(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // "notes.db" gives ".", "/notes.db" gives "/" and "/a/notes.db" gives "/a".
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    // Built from the bare name, because readdir returns names without their folder.
    const std::string prefix = temporaryPrefix(path.substr(slash == std::string::npos ? 0 : slash + 1));
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) return 0;
    // With the clock at 10000 the limit is 9400: a file last changed at 9400 goes, one changed at
    // 9401 stays.
    const std::int64_t before = static_cast<std::int64_t>(std::time(nullptr)) - staleTemporarySeconds;
    std::size_t removed = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(prefix)) continue;
        struct stat status {};
        // Describes a link itself, not its target, so links fail the regular-file test below.
        // Going through dirfd keeps the check and the removal in the folder that was listed.
        if (::fstatat(::dirfd(listing), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(status.st_mode) || status.st_mtime > before) continue;
        if (::unlinkat(::dirfd(listing), entry->d_name, 0) == 0) ++removed;
    }
    ::closedir(listing);
    return removed;
}

}  // namespace quellin::platform
