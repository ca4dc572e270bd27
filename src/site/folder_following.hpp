#pragma once
// While serving: a thread that looks at the recordings folder every few
// seconds and publishes the records whenever they (or today's date) change.
#include <chrono>
#include <memory>

#include "catalogue/catalogue_run.hpp"
#include "site/current_records.hpp"

namespace quellin::site {

inline constexpr std::chrono::seconds lookInterval{3};

// Goes on from the start's catalogue (whose records `records` serves). The
// thread runs until the process ends; `records` lives as long.
void startFollowingFolder(std::shared_ptr<CurrentRecords> records, std::unique_ptr<FolderCatalogue> catalogue);

}  // namespace quellin::site
