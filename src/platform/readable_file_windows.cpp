/*
 * Opens a file or folder below the working folder and describes it from the open handle. The path
 * is first checked for Windows-only meanings, then turned into an extended path, and only then
 * given to CreateFileW. The resulting ReadableFile owns the handle: a move leaves the closed
 * marker behind, and the destructor closes what is left.
 */
#include "platform/readable_file.hpp"

#include <windows.h>

#include <utility>

#include "platform/windows_file_names.hpp"
#include "platform/windows_path.hpp"
#include "platform/windows_text.hpp"

namespace quellin::platform {
namespace {

constexpr std::intptr_t closed = -1;  // INVALID_HANDLE_VALUE

// Maps the errors callers decide on to portable codes; the others keep their Windows number in the
// system category.
std::error_code classify(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_BAD_NETPATH:
            return std::make_error_code(std::errc::no_such_file_or_directory);
        case ERROR_ACCESS_DENIED:
            return std::make_error_code(std::errc::permission_denied);
        default:
            return {static_cast<int>(error), std::system_category()};
    }
}

// FILETIME counts 100-nanosecond ticks from 1601. For example, 116444736010000000 ticks are
// 11644473601 seconds, which gives 1, one second after the start of 1970. Fractions of a second
// are dropped.
std::int64_t toEpochSeconds(FILETIME time) {
    constexpr std::int64_t ticksPerSecond = 10000000;
    constexpr std::int64_t fileTimeEpochOffset = 11644473600;  // 1601-01-01 to 1970-01-01
    const auto ticks = static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                                 time.dwLowDateTime);
    return ticks / ticksPerSecond - fileTimeEpochOffset;
}

}  // namespace

Result<ReadableFile> ReadableFile::open(std::string_view relativePath) {
    // A drive, a stream, a backslash or a device name would let the path
    // name something else than a file below the folder.
    if (!isPlainWindowsRelativePath(relativePath)) return fail("invalid path", std::make_error_code(std::errc::invalid_argument));
    auto path = extendedPath(relativePath);
    if (!path) return std::unexpected(path.error());

    // Backup semantics lets folders open too, so that they can be told apart.
    HANDLE file = CreateFileW(path->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return fail(systemMessage(error), classify(error));
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file, &info)) {
        // Read before CloseHandle, which may replace the thread's last error.
        const DWORD error = GetLastError();
        CloseHandle(file);
        return fail(systemMessage(error), {static_cast<int>(error), std::system_category()});
    }
    // The folder attribute is tested first, because a folder on a disk also has the type
    // FILE_TYPE_DISK.
    FileKind kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? FileKind::Directory
                    : GetFileType(file) == FILE_TYPE_DISK               ? FileKind::Regular
                                                                        : FileKind::Other;
    // The size comes in two 32-bit halves: high 1 and low 5 make 4294967301 bytes. Widening before
    // the shift keeps the high half.
    const auto size = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) |
                                                info.nFileSizeLow);
    return ReadableFile(reinterpret_cast<std::intptr_t>(file), kind, size, toEpochSeconds(info.ftLastWriteTime));
}

ReadableFile::ReadableFile(ReadableFile&& other) noexcept
    : handle_(std::exchange(other.handle_, closed)),
      kind_(other.kind_),
      size_(other.size_),
      modifiedSeconds_(other.modifiedSeconds_) {}

ReadableFile& ReadableFile::operator=(ReadableFile&& other) noexcept {
    // Assigning an object to itself must not close the handle it goes on holding.
    if (this != &other) {
        if (handle_ != closed) CloseHandle(reinterpret_cast<HANDLE>(handle_));
        handle_ = std::exchange(other.handle_, closed);
        kind_ = other.kind_;
        size_ = other.size_;
        modifiedSeconds_ = other.modifiedSeconds_;
    }
    return *this;
}

ReadableFile::~ReadableFile() {
    if (handle_ != closed) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

}  // namespace quellin::platform
