#pragma once
// The user's notes at the start of serving: the database opened for the
// working folder (notes off or read-only with a console line when it cannot
// be used, and the viewer serves on), then the contacts file of the user's
// configuration folder imported when it is not the one imported last.
#include "site/site.hpp"

namespace quellin::site {

inline constexpr std::string_view contactsFileName = "contacts.csv";

void openNotes(Site& site);

}  // namespace quellin::site
