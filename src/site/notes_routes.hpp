#pragma once
// The notes and contacts routes, behind the same access check as every
// route (the session token):
//   GET    /api/notes             every note of the folder, keyed by Filename
//   PUT    /api/notes/<Filename>  JSON {"text", "flag"}: stores it, answers it
//   DELETE /api/notes/<Filename>
//   GET    /api/contacts          {"revision","contacts":[{"number","name"}]}
//   PUT    /api/contacts          a spreadsheet's CSV: replaces the list
// Writes come only from the page itself (page_write.hpp), notes only for a
// listed recording. Without a notes database every route answers 503 with
// the reason; a read-only one answers reads and refuses writes with 503.
#include <string_view>

#include "http/response.hpp"
#include "server/handler.hpp"
#include "site/site.hpp"

namespace quellin::site {

http::Response notesResponse(const Site& site, const server::RequestHead& request);
http::Response noteResponse(const Site& site, const server::RequestHead& request, std::string_view filename,
                            std::string_view body);
http::Response contactsResponse(const Site& site, const server::RequestHead& request, std::string_view body);

}  // namespace quellin::site
