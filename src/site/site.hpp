#pragma once
// Everything the handlers read: prepared before the first connection and
// never written afterwards, so connections share it without locks. The
// records change as the folder does; they come from their own holder.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "notes/notes_store.hpp"
#include "page/page.hpp"
#include "site/current_records.hpp"
#include "site/real_names.hpp"

namespace quellin::site {

struct Site {
    std::shared_ptr<CurrentRecords> records;
    std::span<const page::Asset> assets;
    std::uint16_t port = 0;  // for the Host check
    std::string accessKey;   // what requests must carry (access_check.hpp)
    RealNames realNames;     // listed names that are not the files' own
    // The user's notes (null when they are off, notesUnavailable says why),
    // kept under this folder's path.
    std::shared_ptr<notes::NotesStore> notes;
    std::string notesFolder;
    std::string notesUnavailable;
};

}  // namespace quellin::site
