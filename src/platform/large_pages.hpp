#pragma once
// Large buffers that are filled at once (tens of thousands of records, their
// columns for the page) cost one page fault per 4 KiB touched. Backed by
// large pages they cost a few: on virtual machines, where a fault is dear,
// that is most of a start on an unchanged folder.
#include <cstddef>
#include <string>
#include <vector>

namespace quellin::platform {

// A hint: asks for large pages under the whole 2 MiB blocks of the pages the
// range touches, where the system offers them on request; otherwise does
// nothing.
void adviseLargePages(const void* start, std::size_t bytes);

// At least `bytes`: the size of an allocation whose every block can be
// backed by large pages.
std::size_t largeAllocationSize(std::size_t bytes);

// reserve() of at least `count`, with the hint for the room reserved, given
// before it is touched.
template <typename T>
void reserveLarge(std::vector<T>& values, std::size_t count) {
    values.reserve(largeAllocationSize(count * sizeof(T)) / sizeof(T));
    adviseLargePages(values.data(), values.capacity() * sizeof(T));
}

inline void reserveLarge(std::string& text, std::size_t size) {
    text.reserve(largeAllocationSize(size + 1) - 1);  // and its terminating zero
    adviseLargePages(text.data(), text.capacity() + 1);
}

}  // namespace quellin::platform
