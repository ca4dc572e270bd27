#pragma once
// Several recordings as one download:
//   POST /api/selection  JSON {"names":["a.wav","sub/b.wav",...]} (Filenames)
//                        -> {"address":"/zip/<id>/<file name>.zip","count":N}
//   GET  /zip/<id>/<file name>.zip  the ZIP of that selection (selection_archive.hpp),
//                        with the session token or a media signature, as "/files/"
// A selection is held in memory (selection_store.hpp); names the folder does
// not list are refused, so an archive holds only what the page could play.
#include <cstddef>
#include <string_view>

#include "http/response.hpp"
#include "server/handler.hpp"
#include "site/site.hpp"

namespace quellin::site {

inline constexpr std::size_t selectionBodyLimit = 32 * 1024 * 1024;

http::Response selectionResponse(const Site& site, const server::RequestHead& request, std::string_view body);
// `below` is the decoded path after "/zip/": "<id>/<file name>.zip".
http::Response archiveResponse(const Site& site, const server::RequestHead& request, std::string_view below);

}  // namespace quellin::site
