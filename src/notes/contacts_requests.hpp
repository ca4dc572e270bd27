#pragma once
// The pure parts of the contacts routes:
//   GET /api/contacts  {"revision":N,"contacts":[{"number":"0912...","name":"..."},...]}
//   PUT /api/contacts  a spreadsheet's CSV (contacts_csv.hpp) -> {"imported":N,"skipped":M}
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "notes/notes_store.hpp"

namespace quellin::notes {

inline constexpr std::size_t contactsBodyLimit = 4 * 1024 * 1024;

std::string contactsJson(std::int64_t revision, const std::vector<Contact>& contacts);
std::string importJson(std::size_t imported, std::size_t skipped);

// Why a file gave no contacts, in Persian for the page (parseContactsCsv's error).
std::string persianImportFailure(const Error& error);

}  // namespace quellin::notes
