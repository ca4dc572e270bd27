#pragma once
// A file's status as the catalogue keeps it for every known file: the same
// facts as an optional FileStatus in 56 bytes instead of 72, which at
// hundreds of thousands of files is megabytes.
#include <cstdint>
#include <optional>

#include "platform/file_status.hpp"

namespace quellin {

class PackedFileStatus {
public:
    PackedFileStatus() = default;
    explicit PackedFileStatus(const std::optional<platform::FileStatus>& status) {
        if (!status) return;
        taken_ = true;
        type_ = static_cast<std::uint8_t>(status->type);
        size_ = status->size;
        modifiedSeconds_ = status->modified.seconds;
        changedSeconds_ = status->changed.seconds;
        modifiedNanoseconds_ = status->modified.nanoseconds;
        changedNanoseconds_ = status->changed.nanoseconds;
        device_ = status->identity.device;
        file_ = status->identity.file;
    }

    // Nothing when the status could not be taken.
    std::optional<platform::FileStatus> status() const {
        if (!taken_) return std::nullopt;
        return platform::FileStatus{static_cast<platform::FileType>(type_), size_,
                                    {modifiedSeconds_, modifiedNanoseconds_}, {changedSeconds_, changedNanoseconds_},
                                    {device_, file_}};
    }

private:
    std::int64_t size_ = 0;
    std::int64_t modifiedSeconds_ = 0;
    std::int64_t changedSeconds_ = 0;
    std::uint64_t device_ = 0;
    std::uint64_t file_ = 0;
    std::uint32_t modifiedNanoseconds_ = 0;
    std::uint32_t changedNanoseconds_ = 0;
    std::uint8_t type_ = 0;
    bool taken_ = false;
};

static_assert(sizeof(PackedFileStatus) == 56);

}  // namespace quellin
