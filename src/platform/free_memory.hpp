#pragma once
// A start reads hundreds of thousands of small texts and drops them once the
// records are made; the allocator keeps the memory they took for later use,
// so it stays resident, though the program no longer needs it.

namespace quellin::platform {

// Gives memory the allocator holds unused back to the system; does nothing
// where the allocator cannot.
void returnFreeMemory();

}  // namespace quellin::platform
