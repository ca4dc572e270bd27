#pragma once
// While serving: a thread that looks at the recordings folder every few
// seconds and publishes the records whenever they (or today's date) change.
#include <chrono>
#include <memory>

#include "catalogue/folder_watch.hpp"
#include "site/current_records.hpp"

namespace quellin::site {

inline constexpr std::chrono::seconds lookInterval{3};

// The thread runs until the process ends; `records` lives as long.
void startFollowingFolder(std::shared_ptr<CurrentRecords> records, FolderWatch watch);

}  // namespace quellin::site
