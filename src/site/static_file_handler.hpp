#pragma once
// Serves files below the working folder for the audio route: opened at each
// request, so the answer shows the file as it is at that moment.
#include <string_view>

#include "http/file_response.hpp"
#include "http/response.hpp"

namespace quellin::site {

// `pathBelowFolder` is the decoded path after "/files/"; it is cleaned again
// with a "/" in front, so no path reaches outside the folder. A folder is
// redirected to its name with "/" appended (keeping `rawQuery`); a missing
// file gets 404, an unreadable one 403 and any other failure 500.
http::Response serveStaticFile(std::string_view pathBelowFolder, const http::FileRequest& request, std::string_view rawQuery);

}  // namespace quellin::site
