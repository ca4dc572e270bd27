#pragma once
// The pure parts of the notes routes: the note in a request body and the
// JSON the routes answer.
//   GET    /api/notes             every note of the folder: notesJson
//   PUT    /api/notes/<Filename>  body {"text": ..., "flag": ...}: noteJson
//   DELETE /api/notes/<Filename>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "notes/notes_store.hpp"

namespace quellin::notes {

inline constexpr std::size_t noteBodyLimit = 16 * 1024;

struct NoteInput {
    std::string text;
    std::string flag;
};

// {"text": "...", "flag": "..."}; a member left out or null is empty, others
// are ignored. The text and flag rules are the store's (note_rules.hpp).
Result<NoteInput> parseNoteBody(std::string_view json);

// {"text":"...","flag":"...","updated":1734440000}
std::string noteJson(const Note& note);
// {"name.wav":{...},...}, in the order given.
std::string notesJson(const std::vector<NamedNote>& notes);

}  // namespace quellin::notes
