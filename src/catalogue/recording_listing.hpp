#pragma once
// The recordings below a folder: its own, or those of every sub-folder as
// well.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/command_line.hpp"
#include "common/error.hpp"

namespace quellin {

struct RecordingListing {
    // Paths relative to the folder, "/" between the parts, in
    // ascending byte order.
    std::vector<std::string> names;
    // Sub-folders that could not be listed, each with its cause; their
    // recordings are missing from `names`.
    std::vector<Error> unlistedFolders;
};

// The path of `name` (a path below `folder`) for the system: `name` itself
// when the folder is the working folder, ".".
std::string pathInFolder(std::string_view folder, std::string_view name);

// TopOnly: the folder's entries that are not folders and end in ".wav" or
// ".mp3" (scanFiles). Recursive: the same for every folder below it as well;
// a link to a folder is followed unless that folder has been listed already,
// so no folder is listed twice and links cannot loop. Fails when the folder
// itself cannot be listed.
Result<RecordingListing> listRecordings(const std::string& folder, FolderDepth depth);

// Whether a folder below `folder` holds a recording. Gives up (false) after a
// bounded number of entries, so a start in a large tree without recordings
// stays quick.
bool subFoldersHoldRecordings(const std::string& folder);

// The recordings in the folders directly below `folder` (their own files
// only): one listing per sub-folder, cheap enough for every start.
std::size_t recordingsOneLevelDown(const std::string& folder);

}  // namespace quellin
