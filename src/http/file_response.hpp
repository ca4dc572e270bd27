#pragma once
// What to answer for a file that exists, decided from the request's
// conditional and Range headers and the file's size and modification time.
// The file itself is not touched here: the answer lists which byte segments
// to send.
#include <cstdint>
#include <optional>
#include <string_view>

#include "http/conditional_request.hpp"
#include "http/response.hpp"

namespace quellin::http {

struct FileRequest {
    MethodKind method = MethodKind::GetOrHead;  // ranges only apply to GET and HEAD
    ConditionalHeaders conditions;
    std::optional<std::string_view> range;  // empty when absent or sent more than once
    std::optional<std::string_view> ifRange;
};

struct FileFacts {
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;  // 0: unknown, no Last-Modified is sent
    std::string_view contentType;
};

// 200 whole file, 206 one range, 206 multipart/byteranges with `boundary`,
// 304, 412 or 416, with their header fields except Content-Length and Date,
// which the writer adds.
Response planFileResponse(const FileRequest& request, const FileFacts& file, std::string_view boundary);

}  // namespace quellin::http
