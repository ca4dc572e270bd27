/*
 * Checks a note's text and flag, answering an empty Result when they may be kept and an error with
 * a standard errc code when not. Neither function keeps state or changes its input.
 */
#include "notes/note_rules.hpp"

#include <algorithm>

#include "text/utf8.hpp"

namespace quellin::notes {

Result<void> checkNoteText(std::string_view text) {
    std::size_t characters = 0;
    for (std::size_t at = 0; at < text.size(); ++characters) {
        const DecodedChar decoded = decodeUtf8(text, at);
        // A replacement character really present in the text takes three bytes, so a length of 1
        // can only mean a byte that did not decode.
        if (decoded.codePoint == replacementCharacter && decoded.length == 1)
            return fail("the note is not UTF-8 text", std::make_error_code(std::errc::illegal_byte_sequence));
        at += decoded.length;
    }
    // Code points are counted, not bytes: 4,000 Persian letters of two bytes each still pass.
    if (characters > maxNoteCharacters) {
        return fail("the note is " + std::to_string(characters) + " characters long; at most " +
                        std::to_string(maxNoteCharacters) + " are kept",
                    std::make_error_code(std::errc::value_too_large));
    }
    return {};
}

Result<void> checkNoteFlag(std::string_view flag) {
    if (flag.empty() || std::ranges::find(noteFlags, flag) != noteFlags.end()) return {};
    std::string known;
    for (std::string_view name : noteFlags) known += (known.empty() ? "" : ", ") + std::string(name);
    return fail("unknown flag \"" + std::string(flag) + "\"; the flags are " + known,
                std::make_error_code(std::errc::invalid_argument));
}

}  // namespace quellin::notes
