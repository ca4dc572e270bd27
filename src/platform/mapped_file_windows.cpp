#include "platform/mapped_file.hpp"

#include <windows.h>

#include <utility>

#include "platform/windows_path.hpp"
#include "platform/windows_text.hpp"

namespace quellin::platform {
namespace {

std::unexpected<Error> systemError(const char* operation, const std::string& path, DWORD code) {
    return fail(std::string(operation) + " " + path + ": " + systemMessage(code));
}

class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (isOpen()) CloseHandle(handle_);
    }
    HANDLE get() const { return handle_; }
    bool isOpen() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

// Only files on a fixed local disk are mapped. On a network share another
// machine can cut the file short, and a removable medium can be pulled: a
// page of the view that cannot be read then ends the process. Reading
// reports those as errors instead.
bool onFixedDisk(const std::wstring& extended) {
    constexpr std::wstring_view prefix = LR"(\\?\)";
    if (extended.size() < prefix.size() + 3 || extended[prefix.size() + 1] != L':') return false;
    const std::wstring root = extended.substr(prefix.size(), 2) + L"\\";
    return GetDriveTypeW(root.c_str()) == DRIVE_FIXED;
}

}  // namespace

// Windows refuses to cut a local file short while a view of it exists, so
// the mapping needs no guard and shrank_ stays empty.
void FileBytes::release() noexcept {
    if (mapping_ != nullptr) UnmapViewOfFile(mapping_);
    mapping_ = nullptr;
    mappedSize_ = 0;
    buffer_.clear();
    buffer_.shrink_to_fit();
}

Result<FileBytes> readWholeFile(const std::string& path) {
    auto name = extendedPath(path);
    if (!name) return fail("open " + path + ": " + name.error().message);
    // Shared for writing and deleting too, so a recorder that is still
    // writing a call, or removes one, is not blocked by us.
    Handle file(CreateFileW(name->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.isOpen()) return systemError("open", path, GetLastError());

    FileBytes bytes;
    LARGE_INTEGER size{};
    if (onFixedDisk(*name) && GetFileType(file.get()) == FILE_TYPE_DISK && GetFileSizeEx(file.get(), &size) &&
        size.QuadPart > 0 && static_cast<std::uint64_t>(size.QuadPart) <= SIZE_MAX) {
        // Mapping exactly the size just read fails if the file has shrunk
        // since; while the view exists, the file cannot be cut under it.
        Handle mapping(CreateFileMappingW(file.get(), nullptr, PAGE_READONLY, static_cast<DWORD>(size.HighPart),
                                          size.LowPart, nullptr));
        if (mapping.isOpen()) {
            void* view = MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, static_cast<SIZE_T>(size.QuadPart));
            if (view != nullptr) {
                bytes.mapping_ = view;
                bytes.mappedSize_ = static_cast<std::size_t>(size.QuadPart);
                return bytes;
            }
        }
    }

    // Files that cannot be mapped (empty, devices, or refused) are read.
    char chunk[64 * 1024];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.get(), chunk, sizeof chunk, &got, nullptr)) {
            const DWORD code = GetLastError();
            if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) break;
            return systemError("read", path, code);
        }
        if (got == 0) break;
        bytes.buffer_.append(chunk, got);
    }
    return bytes;
}

}  // namespace quellin::platform
