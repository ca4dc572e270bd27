/*
 * Opens the path for its attributes only and puts two queries to the handle: the change time comes
 * from FILE_BASIC_INFO, the rest from BY_HANDLE_FILE_INFORMATION. Both must succeed, or the whole
 * status is an error. Times pass through timeOf, which moves them to the 1970 epoch.
 */
#include "platform/file_status.hpp"

#include <windows.h>

#include "platform/windows_path.hpp"
#include "platform/windows_text.hpp"

namespace quellin::platform {
namespace {

// FILETIME counts 100 ns steps since 1601-01-01.
FileTime timeOf(std::int64_t ticks) {
    constexpr std::int64_t ticksPerSecond = 10'000'000;
    constexpr std::int64_t secondsFrom1601To1970 = 11'644'473'600;
    std::int64_t seconds = ticks / ticksPerSecond;
    std::int64_t rest = ticks % ticksPerSecond;
    // Division rounds toward zero, so a negative count borrows a second to keep the nanoseconds
    // positive: -1 tick becomes second -1 and 9,999,999 ticks.
    if (rest < 0) {
        rest += ticksPerSecond;
        --seconds;
    }
    // For example, 116,444,736,000,000,005 ticks give second 0 and 500 nanoseconds.
    return {seconds - secondsFrom1601To1970, static_cast<std::uint32_t>(rest * 100)};
}

// The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
std::int64_t ticksOf(const FILETIME& time) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

}  // namespace

Result<FileStatus> fileStatus(const std::string& path) {
    auto name = extendedPath(path);
    if (!name) return fail("stat " + path + ": " + name.error().message);
    // Opening (rather than reading the entry's attributes) follows links.
    HANDLE file = CreateFileW(name->c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        return fail("stat " + path + ": " + systemMessage(code), std::error_code(static_cast<int>(code), std::system_category()));
    }
    BY_HANDLE_FILE_INFORMATION information{};
    FILE_BASIC_INFO basic{};
    const bool known = GetFileInformationByHandle(file, &information) &&
                       GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic);
    // Read before CloseHandle can change it. The second query is skipped when the first fails, so
    // the code belongs to the one that failed.
    const DWORD code = GetLastError();
    CloseHandle(file);
    if (!known)
        return fail("stat " + path + ": " + systemMessage(code), std::error_code(static_cast<int>(code), std::system_category()));
    FileStatus result;
    const bool folder = information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    const bool device = information.dwFileAttributes & FILE_ATTRIBUTE_DEVICE;
    result.type = folder ? FileType::Folder : device ? FileType::Other : FileType::Regular;
    result.size = static_cast<std::int64_t>((static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) |
                                            information.nFileSizeLow);
    result.modified = timeOf(ticksOf(information.ftLastWriteTime));
    result.changed = timeOf(basic.ChangeTime.QuadPart);
    // The file index is unique only within its volume, hence the serial number beside it.
    result.identity = {information.dwVolumeSerialNumber,
                       (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
    return result;
}

}  // namespace quellin::platform
