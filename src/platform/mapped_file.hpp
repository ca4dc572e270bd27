#pragma once
// A file's first bytes mapped read-only, to be looked at where they lie in
// the page cache instead of being copied out. Whether that costs less than
// reading depends on the machine (a page fault takes a fraction of a
// microsecond on some, 13 µs on some virtual machines); the catalogue times
// both ways (catalogue/reading_way.hpp).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/error.hpp"
#include "platform/file_reader.hpp"

namespace quellin::platform {

class MappedFile {
public:
    // The first `length` (> 0) bytes of the open file. A thread looks at one
    // mapping at a time: a page that the file loses meanwhile (it is cut
    // short) reads as zeros instead of ending the process, and cutShort() says so.
    static Result<MappedFile> map(const FileReader& file, std::uint64_t length);

    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    std::uint64_t size() const { return size_; }

    // The bytes [from, from + size) of the mapping, their pages brought in in
    // one go rather than a fault at a time where the system can. Fails ("file
    // shrank while it was read") when the file no longer holds them.
    Result<std::string_view> bytes(std::uint64_t from, std::size_t size) const;
    // Whether a page looked at was lost because the file was cut short.
    bool cutShort() const;

private:
    MappedFile(const char* data, std::uint64_t size, std::intptr_t mapping, std::string_view path)
        : data_(data), size_(size), mapping_(mapping), path_(path) {}
    void unmap() noexcept;

    const char* data_ = nullptr;
    std::uint64_t size_ = 0;
    std::intptr_t mapping_ = 0;  // Windows: the file mapping object
    std::string_view path_;      // the FileReader's, for messages
};

}  // namespace quellin::platform
