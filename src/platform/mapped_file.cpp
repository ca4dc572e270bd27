/*
 * Moves a FileBytes by taking over its mapping, buffer and shrank_ pointer and clearing the
 * source's pointers, so that each mapping keeps a single owner.
 */
#include "platform/mapped_file.hpp"

#include <utility>

// Ownership moves alike on every system; release() is each system's own.
namespace quellin::platform {

FileBytes::FileBytes(FileBytes&& other) noexcept
    : mapping_(std::exchange(other.mapping_, nullptr)),
      mappedSize_(std::exchange(other.mappedSize_, 0)),
      buffer_(std::move(other.buffer_)),
      shrank_(std::exchange(other.shrank_, nullptr)) {}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
    if (this != &other) {
        // Frees what this object held before the fields are overwritten; the self-assignment test
        // keeps it from freeing what it is about to take.
        release();
        mapping_ = std::exchange(other.mapping_, nullptr);
        mappedSize_ = std::exchange(other.mappedSize_, 0);
        buffer_ = std::move(other.buffer_);
        shrank_ = std::exchange(other.shrank_, nullptr);
    }
    return *this;
}

FileBytes::~FileBytes() { release(); }

}  // namespace quellin::platform
