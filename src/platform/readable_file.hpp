#pragma once
// A file below the working folder, opened for reading for one response: its
// kind, size and modification time are taken from the open handle, so they
// describe the very file that is then sent.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/error.hpp"

namespace quellin::platform {

enum class FileKind { Regular, Directory, Other };

class ReadableFile {
public:
    // `relativePath` uses "/" between folder names and never climbs out of
    // the working folder (callers clean it first). An error's code is
    // std::errc::no_such_file_or_directory when there is no such file or a
    // path element is not a folder, std::errc::permission_denied when the file
    // may not be read, else the system's own (paths it cannot name included).
    static Result<ReadableFile> open(std::string_view relativePath);

    ReadableFile(ReadableFile&& other) noexcept;
    ReadableFile& operator=(ReadableFile&& other) noexcept;
    ReadableFile(const ReadableFile&) = delete;
    ReadableFile& operator=(const ReadableFile&) = delete;
    ~ReadableFile();

    FileKind kind() const { return kind_; }
    std::int64_t size() const { return size_; }
    std::int64_t modifiedSeconds() const { return modifiedSeconds_; }
    std::intptr_t handle() const { return handle_; }

private:
    ReadableFile(std::intptr_t handle, FileKind kind, std::int64_t size, std::int64_t modifiedSeconds)
        : handle_(handle), kind_(kind), size_(size), modifiedSeconds_(modifiedSeconds) {}

    std::intptr_t handle_ = -1;
    FileKind kind_ = FileKind::Other;
    std::int64_t size_ = 0;
    std::int64_t modifiedSeconds_ = 0;
};

}  // namespace quellin::platform
