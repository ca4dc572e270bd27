/*
 * Places the program's folders under the profile's application data and reads, replaces and
 * creates files there through the wide Win32 calls. Paths handed in are UTF-8 and go through
 * toWide first, so a malformed one fails before the system is asked. writeUserFile fills a
 * temporary beside the target and moves it over, and removeStaleTemporaries later deletes
 * leftovers with the same prefix. Handles have no owning object, so each way out closes them by
 * hand, after saving GetLastError where the code is still needed.
 */
#include "platform/user_files.hpp"

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <random>

#include "platform/system_error.hpp"
#include "platform/windows_text.hpp"

namespace quellin::platform {
namespace {

std::unexpected<Error> systemFailure(const std::string& what, DWORD code) {
    // Win32 codes belong to the system category; read as generic ones, the same numbers would mean
    // other errors.
    return platform::systemFailure(what, std::error_code(static_cast<int>(code), std::system_category()));
}

// The folders under %APPDATA% and %LOCALAPPDATA% are the user's own. Notes
// live with the settings in the roaming folder: they are the user's work, not
// a cache.
Result<std::wstring> wideFolder(UserFolder kind) {
    // Config and Data lead to the same folder, so files of the two kinds must not share a name.
    const bool roaming = kind != UserFolder::Cache;
    const wchar_t* base = _wgetenv(roaming ? L"APPDATA" : L"LOCALAPPDATA");
    if (base == nullptr || base[0] == L'\0') {
        return fail(roaming ? "APPDATA is not set" : "LOCALAPPDATA is not set",
                    std::make_error_code(std::errc::no_such_file_or_directory));
    }
    std::wstring folder(base);
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
    folder += L"\\Quellin";
    // Makes only the last level; the folder the variable names must exist. Null security
    // attributes let the new folder inherit its parent's access rules.
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        return systemFailure("mkdir " + toUtf8(folder), GetLastError());
    }
    return folder;
}

std::unexpected<Error> unsafe(std::string reason) { return fail(std::move(reason), Failure::UnsafeUserFile); }

// The temporaries of a file's writes: the file's name, this and a random number.
std::wstring temporaryPrefix(const std::wstring& path) { return path + L".tmp-"; }

}  // namespace

Result<std::string> programFolder(UserFolder kind) {
    auto folder = wideFolder(kind);
    if (!folder) return std::unexpected(folder.error());
    return toUtf8(*folder);
}

Result<FolderPrivacy> keepFolderPrivate(const std::string& folder) {
    // Access lists are not checked: the folders under the profile are the user's own.
    auto name = toWide(folder);
    if (!name) return std::unexpected(name.error());
    const DWORD attributes = GetFileAttributesW(name->c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return systemFailure("stat " + folder, GetLastError());
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return unsafe(folder + " is not a folder");
    // The default value says the folder was not open and carries no notice, so callers need no
    // case of their own for Windows.
    return FolderPrivacy{};
}

Result<std::string> readUserFile(const std::string& path, std::uint64_t maxBytes) {
    auto name = toWide(path);
    if (!name) return std::unexpected(name.error());
    // The reparse point itself is opened, never what it leads to. (Access lists are not checked.)
    HANDLE file = CreateFileW(name->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        // A missing file and a missing folder on the way to it both become the one portable code
        // that callers can test for.
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
            return fail("open " + path + ": " + systemMessage(code),
                        std::make_error_code(std::errc::no_such_file_or_directory));
        }
        return systemFailure("open " + path, code);
    }
    // Filled by the second test in the chain below; the later branches rely on that call having
    // succeeded. The size comes in two 32-bit halves: high 1 and low 5 mean 4294967301 bytes.
    BY_HANDLE_FILE_INFORMATION information{};
    std::string refusal;
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &information) ||
        (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
        refusal = path + " is not a regular file";
    } else if (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        refusal = path + " is a symbolic link";
    } else if ((std::uint64_t{information.nFileSizeHigh} << 32 | information.nFileSizeLow) > maxBytes) {
        refusal = path + " is larger than " + std::to_string(maxBytes) + " bytes";
    }
    if (!refusal.empty()) {
        CloseHandle(file);
        return unsafe(refusal);
    }
    std::string bytes;
    // Comes after the size check, so maxBytes bounds this reservation.
    bytes.reserve(static_cast<std::size_t>(std::uint64_t{information.nFileSizeHigh} << 32 | information.nFileSizeLow));
    char buffer[65536];
    for (;;) {
        DWORD count = 0;
        if (!ReadFile(file, buffer, sizeof buffer, &count, nullptr)) {
            const DWORD code = GetLastError();
            CloseHandle(file);
            return systemFailure("read " + path, code);
        }
        // A successful read of zero bytes is the end of the file.
        if (count == 0) break;
        bytes.append(buffer, count);
        // A file that grows while it is read is held to the same bound.
        if (bytes.size() > maxBytes) {
            CloseHandle(file);
            return unsafe(path + " is larger than " + std::to_string(maxBytes) + " bytes");
        }
    }
    CloseHandle(file);
    return bytes;
}

Result<void> writeUserFile(const std::string& path, std::string_view bytes) {
    auto name = toWide(path);
    if (!name) return std::unexpected(name.error());
    const std::wstring temporary = temporaryPrefix(*name) + std::to_wstring(std::random_device{}());
    // Share mode 0 keeps others from opening the file while it is being filled, and CREATE_NEW
    // fails rather than reuse an existing name.
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return systemFailure("create " + toUtf8(temporary), GetLastError());
    while (!bytes.empty()) {
        DWORD written = 0;
        // WriteFile takes a 32-bit length, so the bytes go in pieces of at most 1 MiB: 2.5 MiB is
        // sent as 1048576, 1048576 and 524288.
        const DWORD chunk = bytes.size() > 1u << 20 ? 1u << 20 : static_cast<DWORD>(bytes.size());
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) {
            // Saved first, since the two cleanup calls may replace it.
            const DWORD code = GetLastError();
            CloseHandle(file);
            DeleteFileW(temporary.c_str());
            return systemFailure("write " + toUtf8(temporary), code);
        }
        bytes.remove_prefix(written);
    }
    FlushFileBuffers(file);
    // Needed before the move: the handle shares nothing, so the file cannot be renamed while it is
    // open.
    CloseHandle(file);
    if (!MoveFileExW(temporary.c_str(), name->c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD code = GetLastError();
        DeleteFileW(temporary.c_str());
        return systemFailure("rename " + toUtf8(temporary), code);
    }
    return {};
}

// The file inherits the access rules of the user's own profile folder.
Result<void> makePrivateFile(const std::string& path) {
    auto name = toWide(path);
    if (!name) return std::unexpected(name.error());
    // OPEN_ALWAYS creates an empty file or opens the existing one unchanged. Full sharing lets
    // this succeed beside others that have the file open. Success on an existing file still sets
    // ERROR_ALREADY_EXISTS, so only the handle tells a failure.
    HANDLE file = CreateFileW(name->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return systemFailure("open " + path, GetLastError());
    CloseHandle(file);
    return {};
}

std::size_t removeStaleTemporaries(const std::string& path) {
    auto name = toWide(path);
    if (!name) return 0;
    const std::size_t slash = name->find_last_of(L"\\/");
    // Kept because the search returns bare names, which need their folder again for the deletion.
    const std::wstring folder = slash == std::wstring::npos ? L"." : name->substr(0, slash);
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((temporaryPrefix(*name) + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    FILETIME nowTime{};
    GetSystemTimeAsFileTime(&nowTime);
    const auto ticks = [](const FILETIME& time) {
        // Joins the two halves into one count, so that times can be subtracted and compared.
        return static_cast<std::int64_t>(std::uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime);
    };
    // 600 seconds are 6000000000 ticks, too many for 32 bits; the constant's 64-bit type carries
    // the product.
    const std::int64_t before = ticks(nowTime) - staleTemporarySeconds * 10'000'000;  // 100 ns ticks
    std::size_t removed = 0;
    // FindFirstFileW has already filled `found`, so the body runs before the next entry is
    // fetched. A `continue` jumps to the loop's condition and so still moves on.
    do {
        if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
        if (ticks(found.ftLastWriteTime) > before) continue;
        if (DeleteFileW((folder + L"\\" + found.cFileName).c_str())) ++removed;
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return removed;
}

}  // namespace quellin::platform
