#pragma once
// Names in a folder, with whether each entry is itself a folder. A symbolic
// link (or a junction) is never reported as a folder, whatever it points to.
#include <string>
#include <vector>

#include "common/error.hpp"

namespace quellin::platform {

enum class EntryKind { Folder, Link, Other };

struct DirectoryEntry {
    std::string name;
    EntryKind kind = EntryKind::Other;
};

// All entries but "." and "..", in the order the system gives them. Fails
// whole when any part of the listing fails.
Result<std::vector<DirectoryEntry>> listDirectory(const std::string& path);

}  // namespace quellin::platform
