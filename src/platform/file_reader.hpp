#pragma once
// A file read in pieces into the caller's buffer, so that memory stays
// bounded by the buffer whatever the file's size (or mapped whole through
// MappedFile: which costs less depends on the machine).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "common/error.hpp"

namespace quellin::platform {

class FileReader {
public:
    // Errors read like "open x.wav: No such file or directory"; devices are
    // refused ("read x: not a regular file"), as they never end or block.
    static Result<FileReader> open(const std::string& path);

    FileReader(FileReader&& other) noexcept;
    FileReader& operator=(FileReader&& other) noexcept;
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;
    ~FileReader();

    // A file on disk, whose bytes can be read at any offset; a pipe can only
    // be read from the start.
    bool seekable() const { return seekable_; }
    // The size the system gave when the file was opened (seekable files).
    std::uint64_t size() const { return size_; }

    // The size the file has now, asked of the open file: no name to look up.
    Result<std::int64_t> currentSize() const;

    // The system's handle of the open file (a descriptor, or a HANDLE).
    std::intptr_t handle() const { return handle_; }
    const std::string& path() const { return path_; }

    // The next bytes from the start; 0 at the end.
    Result<std::size_t> read(std::span<char> into);
    // Bytes from `offset` (seekable files only); fewer at the end.
    Result<std::size_t> readAt(std::uint64_t offset, std::span<char> into);

private:
    FileReader(std::intptr_t handle, std::string path, bool seekable, std::uint64_t size)
        : handle_(handle), path_(std::move(path)), seekable_(seekable), size_(size) {}
    void close() noexcept;

    std::intptr_t handle_ = -1;
    std::string path_;
    bool seekable_ = false;
    std::uint64_t size_ = 0;
};

}  // namespace quellin::platform
