#pragma once
// Whether the user's notes can be had, in the words the page shows: on, read
// only (a database of a newer program) or off (no SQLite on the system, a
// damaged database, one that cannot be opened or is not safe to use).
#include <string>
#include <string_view>

#include "common/error.hpp"

namespace quellin::notes {

enum class NotesState { On, ReadOnly, Off };

struct NotesAvailability {
    NotesState state = NotesState::Off;
    std::string reason;  // Persian, for the page; empty when on
};

NotesAvailability notesOn();
NotesAvailability notesReadOnly();
// Why opening the database failed (NotesStore::open's error).
NotesAvailability notesOff(const Error& cause);

// "on", "read-only", "off"
std::string_view notesStateName(NotesState state);

// {"state":"on","reason":""}
std::string availabilityJson(const NotesAvailability& availability);

}  // namespace quellin::notes
