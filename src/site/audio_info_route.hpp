#pragma once
// "/api/audio/<name>": how the page plays one listed recording (the JSON of
// recording_audio_json.hpp). Only a name the snapshot lists is answered; any
// other is 404, as is a listed file gone from the folder.
#include <string_view>

#include "http/response.hpp"
#include "site/current_records.hpp"

namespace quellin::site {

// `listedName` is the decoded path below "/api/audio/".
http::Response audioInfoResponse(std::string_view listedName, const RecordsSnapshot& listed);

}  // namespace quellin::site
