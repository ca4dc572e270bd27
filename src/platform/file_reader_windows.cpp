/*
 * Reads files through Win32 handles. open converts the name with extendedPath, refuses character
 * devices and records a size for files on disk; other handles stay non-seekable with size 0. read
 * continues from the handle's file position, while readAt names its offset in an OVERLAPPED. As
 * the handle is synchronous, readAt moves that position too, so a read after it goes on from where
 * readAt stopped.
 */
#include "platform/file_reader.hpp"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "platform/windows_path.hpp"
#include "platform/windows_text.hpp"

namespace quellin::platform {
namespace {

constexpr std::intptr_t closed = -1;  // INVALID_HANDLE_VALUE

std::unexpected<Error> systemError(const char* operation, const std::string& path, DWORD code) {
    return fail(std::string(operation) + " " + path + ": " + systemMessage(code),
                std::error_code(static_cast<int>(code), std::system_category()));
}

HANDLE native(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

Result<FileReader> FileReader::open(const std::string& path) {
    auto name = extendedPath(path);
    if (!name) return fail("open " + path + ": " + name.error().message);
    // Shared for writing and deleting too, so a recorder that is still
    // writing a call, or removes one, is not blocked by us.
    HANDLE file = CreateFileW(name->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return systemError("open", path, GetLastError());
    const DWORD type = GetFileType(file);
    if (type == FILE_TYPE_CHAR) {
        CloseHandle(file);
        return fail("read " + path + ": not a regular file");
    }
    LARGE_INTEGER size{};
    // A pipe is not of the disk type, so its size is never asked. A failed size query does not
    // fail the opening; the file is then only readable from the start.
    const bool onDisk = type == FILE_TYPE_DISK && GetFileSizeEx(file, &size) && size.QuadPart >= 0;
    return FileReader(reinterpret_cast<std::intptr_t>(file), path, onDisk,
                      onDisk ? static_cast<std::uint64_t>(size.QuadPart) : 0);
}

// The source is left with the closed value, so its destructor does not close the handle now owned
// here.
FileReader::FileReader(FileReader&& other) noexcept
    : handle_(std::exchange(other.handle_, closed)), path_(std::move(other.path_)), seekable_(other.seekable_), size_(other.size_) {}

FileReader& FileReader::operator=(FileReader&& other) noexcept {
    if (this != &other) {
        // The old handle must go before it is overwritten, or nothing could close it any more.
        close();
        handle_ = std::exchange(other.handle_, closed);
        path_ = std::move(other.path_);
        seekable_ = other.seekable_;
        size_ = other.size_;
    }
    return *this;
}

FileReader::~FileReader() { close(); }

void FileReader::close() noexcept {
    if (handle_ != closed) CloseHandle(native(handle_));
    handle_ = closed;
}

Result<std::int64_t> FileReader::currentSize() const {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(native(handle_), &size)) return systemError("stat", path_, GetLastError());
    return static_cast<std::int64_t>(size.QuadPart);
}

Result<std::size_t> FileReader::read(std::span<char> into) {
    DWORD got = 0;
    // ReadFile counts in a 32-bit DWORD. Without the cap of 1 GiB, a span of exactly 4 GiB would
    // be cast to 0 and the empty read taken for the end.
    const auto want = static_cast<DWORD>(std::min<std::size_t>(into.size(), 1u << 30));
    if (!ReadFile(native(handle_), into.data(), want, &got, nullptr)) {
        const DWORD code = GetLastError();
        // A pipe whose writer has closed its end reports ERROR_BROKEN_PIPE, which here is the
        // normal end of the data.
        if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) return std::size_t{0};
        return systemError("read", path_, code);
    }
    return static_cast<std::size_t>(got);
}

Result<std::size_t> FileReader::readAt(std::uint64_t offset, std::span<char> into) {
    std::size_t total = 0;
    while (total < into.size()) {
        OVERLAPPED at{};
        const std::uint64_t position = offset + total;
        // The offset travels in two 32-bit halves: 5 GiB (0x140000000) gives 0x40000000 here and 1
        // in OffsetHigh.
        at.Offset = static_cast<DWORD>(position & 0xFFFFFFFFu);
        at.OffsetHigh = static_cast<DWORD>(position >> 32);
        DWORD got = 0;
        // The same cap as in read, but here the loop fetches whatever lies beyond it.
        const auto want = static_cast<DWORD>(std::min<std::size_t>(into.size() - total, 1u << 30));
        if (!ReadFile(native(handle_), into.data() + total, want, &got, &at)) {
            const DWORD code = GetLastError();
            // With an OVERLAPPED, a read that starts at or past the end fails with this code
            // instead of giving 0 bytes; what came before is still returned.
            if (code == ERROR_HANDLE_EOF) break;
            return systemError("read", path_, code);
        }
        if (got == 0) break;
        total += got;
    }
    return total;
}

}  // namespace quellin::platform
