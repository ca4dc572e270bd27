#pragma once
// "/play/<name>": a recording decoded into 16-bit PCM WAV while it is sent,
// answered as a file of that length (ranges, multipart ranges, conditional
// requests, Last-Modified from the recording). "/peaks/<name>": its
// waveform as JSON, kept per file state so a second opening is a look-up.
#include <string_view>

#include "http/file_response.hpp"
#include "http/response.hpp"
#include "site/current_records.hpp"

namespace quellin::site {

inline constexpr std::string_view playPrefix = "/play/";
inline constexpr std::string_view peaksPrefix = "/peaks/";

// `pathBelowFolder` as the audio route gives it (decoded, after the prefix).
// Missing file 404, unreadable 403, audio that cannot be decoded 415 with
// the reason as text.
// A link out of the folder is followed as openBelowFolder says, by `listed`.
http::Response serveConvertedFile(std::string_view pathBelowFolder, const RecordsSnapshot& listed,
                                  const http::FileRequest& request);
http::Response serveWaveform(std::string_view pathBelowFolder, const RecordsSnapshot& listed);

}  // namespace quellin::site
