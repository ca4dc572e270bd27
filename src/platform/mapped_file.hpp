#pragma once
// A whole file's bytes for reading: memory-mapped where the system allows,
// otherwise read into memory. The bytes are released with the object.
#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

#include "common/error.hpp"

namespace quellin::platform {

class FileBytes {
public:
    FileBytes() = default;
    FileBytes(FileBytes&& other) noexcept;
    FileBytes& operator=(FileBytes&& other) noexcept;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    ~FileBytes();

    // False when the file shrank while it was mapped: the bytes past its new
    // end then read as zeros instead of stopping the process with SIGBUS.
    bool intact() const { return shrank_ == nullptr || !shrank_->load(std::memory_order_acquire); }

    std::string_view text() const {
        return mapping_ != nullptr ? std::string_view(static_cast<const char*>(mapping_), mappedSize_)
                                   : std::string_view(buffer_);
    }

private:
    friend Result<FileBytes> readWholeFile(const std::string& path);
    void release() noexcept;

    void* mapping_ = nullptr;
    std::size_t mappedSize_ = 0;
    std::string buffer_;  // used when the file could not be mapped
    std::atomic<bool>* shrank_ = nullptr;  // set where the system can cut a mapped file short
};

// Errors read like "open x.wav: No such file or directory".
Result<FileBytes> readWholeFile(const std::string& path);

}  // namespace quellin::platform
