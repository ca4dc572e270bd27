#pragma once
// Serves files below the working folder for the audio route: opened at each
// request, so the answer shows the file as it is at that moment.
#include <expected>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "http/file_response.hpp"
#include "http/response.hpp"
#include "platform/readable_file.hpp"
#include "site/current_records.hpp"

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

// A file a route names, opened: `name` is the cleaned path below the folder
// (without the leading "/").
struct OpenedFile {
    std::string name;
    platform::ReadableFile file;
};

// Opens `pathBelowFolder` (decoded, after the route's prefix) for every
// route that serves recordings. A link in the folder that leads out of it is
// followed only when `listed` holds a record of that name, that is when the
// catalogue itself followed it (a linked sub-folder with -r, say); any other
// such link is answered as a missing file, whatever it leads to. Files inside
// the folder are opened whether listed or not. The error is the answer.
std::expected<OpenedFile, http::Response> openBelowFolder(std::string_view pathBelowFolder, const RecordsSnapshot& listed);

http::Response serveStaticFile(std::string_view pathBelowFolder, const RecordsSnapshot& listed,
                               const http::FileRequest& request, std::string_view rawQuery);

}  // namespace quellin::site
