/*
 * Reads a note from a request body and writes notes back as JSON. parseNoteBody walks the object
 * member by member with a JsonReader and returns at the first failure, so no partly read note gets
 * out. notesJson builds each entry with noteJson, which keeps both answers in the same form.
 */
#include "notes/note_requests.hpp"

#include "catalogue/record_json.hpp"
#include "notes/json_reader.hpp"

namespace quellin::notes {

Result<NoteInput> parseNoteBody(std::string_view json) {
    JsonReader reader(json, "a note");
    NoteInput note;
    if (!reader.take('{')) return reader.failure("an object was expected");
    if (!reader.take('}')) {
        do {
            auto key = reader.string();
            if (!key) return std::unexpected(key.error());
            if (!reader.take(':')) return reader.failure("':' was expected");
            // Null marks a key that is not used, whose value is skipped below.
            std::string* member = *key == "text" ? &note.text : *key == "flag" ? &note.flag : nullptr;
            // Peeking leaves the quote for string() to take. If the value is not a string, the
            // next branch consumes a null and leaves the member as it was; anything else is an
            // error.
            if (member != nullptr && reader.peek() == '"') {
                auto value = reader.string();
                if (!value) return std::unexpected(value.error());
                *member = std::move(*value);
            } else if (member != nullptr && !reader.takeWord("null")) {
                return reader.failure("\"" + *key + "\" must be a string");
            } else if (member == nullptr) {
                if (auto skipped = reader.skipValue(); !skipped) return std::unexpected(skipped.error());
            }
        } while (reader.take(','));
        if (!reader.take('}')) return reader.failure("'}' was expected");
    }
    // Without this check a body such as "{} x" would pass.
    if (!reader.atEnd()) return reader.failure("text after the object");
    return note;
}

std::string noteJson(const Note& note) {
    std::string out = "{\"text\":";
    appendJsonString(out, note.text);
    out += ",\"flag\":";
    appendJsonString(out, note.flag);
    out += ",\"updated\":";
    appendJsonNumber(out, note.updated);
    out += '}';
    return out;
}

std::string notesJson(const std::vector<NamedNote>& notes) {
    std::string out = "{";
    for (const NamedNote& named : notes) {
        // More than the opening brace means an entry came before, so a comma is due.
        if (out.size() > 1) out += ',';
        appendJsonString(out, named.filename);
        out += ':';
        out += noteJson(named.note);
    }
    out += '}';
    return out;
}

}  // namespace quellin::notes
