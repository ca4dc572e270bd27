#pragma once
// Serves files below the working folder for the audio route: opened at each
// request, so the answer shows the file as it is at that moment.
#include <string_view>

#include "common/error.hpp"
#include "http/file_response.hpp"
#include "http/response.hpp"

namespace quellin::site {

// `pathBelowFolder` is the decoded path after "/files/"; it is cleaned again
// with a "/" in front, so no path reaches outside the folder. A folder is
// redirected to its name with "/" appended (keeping `rawQuery`); a missing
// file gets 404, an unreadable one 403 and any other failure 500.
// A file answer planned from the request's range and conditional fields,
// with a fresh multipart boundary; and whether it sends any of the file's
// bytes (so that the caller attaches them).
http::Response planServedFile(const http::FileRequest& request, const http::FileFacts& facts);
bool carriesFileBytes(const http::Response& response);

// The answer to a recording that could not be opened: 404 when it is not
// there, 403 when it may not be read, else 500.
http::Response answerToUnopenedFile(const Error& error);

http::Response serveStaticFile(std::string_view pathBelowFolder, const http::FileRequest& request, std::string_view rawQuery);

}  // namespace quellin::site
