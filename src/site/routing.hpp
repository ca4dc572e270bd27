#pragma once
// The route table as a pure decision on the request path. Patterns are plain
// path prefixes; the longest that takes a path wins:
//   "/"             everything else: the page
//   "/api/records"  exactly this path: the records as JSON
//   "/api/changes"  exactly this path: what changed in the records
//   "/api/record-columns"  exactly this path: the records as the page fetches them
//   "/api/session"  exactly this path: a ticket traded for a session token
//   "/api/page-data"  exactly this path: today, the records' version, the dashboard's figures
//   "/api/notes"    exactly this path: every note of the folder
//   "/api/notes/"   one recording's note, by its Filename
//   "/api/contacts" exactly this path: the names given to numbers
//   "/api/selection"  exactly this path: recordings chosen for one ZIP
//   "/zip/"         a selection's ZIP, by its id and file name
//   "/files/"       the audio route ("/files" alone is sent to "/files/")
//   "/assets/"      the page's embedded libraries, by exact path
//   "/play/"        a recording decoded to 16-bit PCM WAV, by the same names as "/files/"
//   "/peaks/"       a recording's waveform as JSON, by the same names
// Methods and the query play no part; matching is on the decoded, cleaned
// path and case-sensitive. A redirect keeps the query but none of its
// credentials ("s", "t", "key"), so no secret is sent back in Location.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "page/page.hpp"

namespace quellin::site {

namespace route {
struct BadRequest {};  // malformed escape or a NUL byte in the path
struct Redirect {      // 301
    std::string location;
    bool operator==(const Redirect&) const = default;
};
struct Page {};
struct Records {};
struct Session {};
struct PageData {};
struct RecordColumns {};
struct Changes {};
struct Asset {
    std::size_t index = 0;  // into the asset table
};
struct Audio {
    std::string path;  // decoded, below "/files/"
};
struct Play {  // a recording converted to 16-bit PCM WAV
    std::string path;  // decoded, below "/play/"
};
struct Peaks {  // a recording's waveform
    std::string path;  // decoded, below "/peaks/"
};
struct Notes {};
struct Note {
    std::string filename;  // decoded, below "/api/notes/"
};
struct Contacts {};
struct Selection {};
struct Zip {
    std::string path;  // decoded, below "/zip/": "<id>/<file name>.zip"
};
struct NotFound {};
}  // namespace route

using RouteDecision =
    std::variant<route::BadRequest, route::Redirect, route::Page, route::Records, route::RecordColumns, route::Changes, route::Asset,
                 route::Audio, route::Play, route::Peaks, route::Session, route::PageData, route::Notes,
                 route::Note, route::Contacts, route::Selection, route::Zip, route::NotFound>;

struct PathAndQuery {
    std::string_view rawPath;  // as written in the request, escapes included
    std::string_view rawQuery;
    bool hasQuery = false;
};

RouteDecision routeRequest(const PathAndQuery& request, std::span<const page::Asset> assets);

}  // namespace quellin::site
