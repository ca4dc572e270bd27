#pragma once
// The page's first data (page_data.hpp) with the notes' state beside it:
//   ...,"notes":{"state":"on"|"read-only"|"off","reason":"..."},"notesRevision":R}
// R is the folder's notes revision, from which the page asks /api/changes
// for the notes changed since (0 when notes are off). The records' part is
// made once per snapshot; this part is added per request, as notes change
// without the records.
#include <string>
#include <string_view>

#include "site/site.hpp"

namespace quellin::site {

std::string withNotesState(std::string_view pageData, const Site& site);

}  // namespace quellin::site
