/*
 * Maps the start of a file through a file mapping object and a view of it, both owned by the
 * MappedFile and handed on together by a move. bytes() only checks the range and points into the
 * view, so what it returns must not be used after the object is unmapped.
 */
#include "platform/mapped_file.hpp"

#include <windows.h>

#include <string>
#include <utility>

#include "platform/system_error.hpp"

namespace quellin::platform {

// Windows refuses to cut short a file while a view of it is mapped, so every
// mapped byte stays readable; pages come in a fault at a time.
Result<MappedFile> MappedFile::map(const FileReader& file, std::uint64_t length) {
    // The length is passed as two 32-bit halves: 5 GiB, 0x140000000, becomes 1 and 0x40000000.
    HANDLE mapping = CreateFileMappingW(reinterpret_cast<HANDLE>(file.handle()), nullptr, PAGE_READONLY,
                                        static_cast<DWORD>(length >> 32), static_cast<DWORD>(length), nullptr);
    if (mapping == nullptr) return systemFailure("map " + file.path(), lastSystemError());
    const void* data = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, static_cast<SIZE_T>(length));
    if (data == nullptr) {
        // The error is fetched before CloseHandle, which could replace it.
        auto failure = systemFailure("map " + file.path(), lastSystemError());
        CloseHandle(mapping);
        return failure;
    }
    return MappedFile(static_cast<const char*>(data), length, reinterpret_cast<std::intptr_t>(mapping), file.path());
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      mapping_(std::exchange(other.mapping_, 0)), path_(other.path_) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    if (this != &other) {
        unmap();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapping_ = std::exchange(other.mapping_, 0);
        path_ = other.path_;
    }
    return *this;
}

MappedFile::~MappedFile() { unmap(); }

void MappedFile::unmap() noexcept {
    // The tests let a moved-from object, whose fields are zero, pass through here without effect.
    if (data_ != nullptr) UnmapViewOfFile(data_);
    if (mapping_ != 0) CloseHandle(reinterpret_cast<HANDLE>(mapping_));
    data_ = nullptr;
    mapping_ = 0;
}

bool MappedFile::cutShort() const { return false; }

Result<std::string_view> MappedFile::bytes(std::uint64_t from, std::size_t size) const {
    // Subtracting avoids a sum that could wrap: with 100 bytes mapped, from 90 and size 20, 20
    // exceeds the 10 left and the call fails.
    if (from > size_ || size > size_ - from) return fail("read " + std::string(path_) + ": beyond the mapped bytes");
    return std::string_view(data_ + from, size);
}

}  // namespace quellin::platform
