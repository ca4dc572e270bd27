#pragma once
// What a note may hold: text of at most 4,000 characters and at most one
// flag from a short fixed list. The page offers the same list.
#include <array>
#include <string_view>

#include "common/error.hpp"

namespace quellin::notes {

inline constexpr std::size_t maxNoteCharacters = 4000;

// follow-up, reviewed, important
inline constexpr std::array<std::string_view, 3> noteFlags{"پیگیری", "بررسی شد", "مهم"};

// Well-formed UTF-8 of at most maxNoteCharacters code points.
Result<void> checkNoteText(std::string_view text);
// One of noteFlags, or empty for none.
Result<void> checkNoteFlag(std::string_view flag);

}  // namespace quellin::notes
