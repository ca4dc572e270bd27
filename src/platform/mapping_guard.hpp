#pragma once
// Keeps a file that shrinks while it is mapped from ending the process. Reading
// a mapped page that now lies past the file's end raises SIGBUS; for pages of
// a guarded mapping, a handler puts a zero-filled page in its place, so the
// read goes on, and raises the mapping's flag, so the owner can tell that the
// bytes it read are not the file's.
#include <atomic>
#include <cstddef>

namespace quellin::platform {

// The flag of a newly guarded mapping, or nullptr when too many mappings are
// guarded at once (the caller then reads the file instead of mapping it).
std::atomic<bool>* guardMapping(const void* begin, std::size_t size);

// Before the mapping is unmapped.
void unguardMapping(std::atomic<bool>* flag);

// How many mappings can be guarded at once.
std::size_t guardSlotCount();

}  // namespace quellin::platform
