#pragma once
// Everything the handlers read: prepared before the first connection and
// never written afterwards, so connections share it without locks. The
// records change as the folder does; they come from their own holder.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "notes/notes_availability.hpp"
#include "notes/notes_store.hpp"
#include "page/page.hpp"
#include "site/current_records.hpp"
#include "site/selection_store.hpp"
#include "site/ticket_store.hpp"

namespace quellin::site {

struct Site {
    std::shared_ptr<CurrentRecords> records;
    std::span<const page::Asset> assets;
    std::uint16_t port = 0;  // for the Host check
    std::string accessKey;   // the root of every session (access_check.hpp)
    std::string shell;       // the page without records (page_filling.hpp)
    // The one part written while serving: it has a lock of its own.
    std::shared_ptr<TicketStore> tickets = std::make_shared<TicketStore>();
    // The user's notes (null when they are off; notesAvailability says why),
    // kept under this folder's path.
    std::shared_ptr<notes::NotesStore> notes;
    std::string notesFolder;
    notes::NotesAvailability notesAvailability;
    // The selections waiting for their ZIP download (selection_route.hpp).
    std::shared_ptr<SelectionStore> selections = std::make_shared<SelectionStore>();
};

}  // namespace quellin::site
