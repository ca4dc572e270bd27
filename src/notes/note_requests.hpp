#pragma once
// The pure parts of the notes routes: whether a write comes from the page
// itself, the note in a request body, and the JSON the routes answer.
//   GET    /api/notes             every note of the folder: notesJson
//   PUT    /api/notes/<Filename>  body {"text": ..., "flag": ...}: noteJson
//   DELETE /api/notes/<Filename>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "notes/notes_store.hpp"

namespace quellin::notes {

inline constexpr std::size_t noteBodyLimit = 16 * 1024;

struct WriteRequest {
    std::optional<std::string_view> fetchSite;    // Sec-Fetch-Site
    std::optional<std::string_view> origin;       // Origin
    std::optional<std::string_view> contentType;  // Content-Type
    std::uint16_t port = 0;                       // the listener's
    std::size_t bodyBytes = 0;
    std::size_t bodyLimit = noteBodyLimit;
    bool expectsJson = true;  // false for a removal, which has no body
};

struct Refusal {
    int status;           // 403 or 400
    std::string message;  // plain text for the answer's body
};

// A write is taken only from the page itself: Sec-Fetch-Site "same-origin",
// or, from a browser that sends no Sec-Fetch-Site, an Origin naming this
// listener; and only as JSON within the size limit.
std::optional<Refusal> checkPageWrite(const WriteRequest& request);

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
