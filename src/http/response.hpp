#pragma once
// A response before it is written: status, header fields and a body made of
// pieces, so a file is streamed from disk between framing texts and never
// held in memory.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/readable_file.hpp"

namespace quellin::http {

struct FileSegment {
    std::int64_t offset = 0;
    std::int64_t length = 0;
    bool operator==(const FileSegment&) const = default;
};

// Bytes made on demand for the FileSegments of a response that has no file
// on disk (a recording converted while it is sent). Reads come in order of
// the segments, each piece at most a buffer's size.
class GeneratedBody {
public:
    virtual ~GeneratedBody() = default;
    // Bytes from `offset`; 0 (or fewer than asked at the end) ends the answer.
    virtual std::size_t readAt(std::int64_t offset, char* into, std::size_t length) = 0;
};

// Text that outlives the response (the prepared page, JSON, assets and fixed
// messages), text made for this response, or bytes of the response's file.
using BodyPiece = std::variant<std::string_view, std::string, FileSegment>;

enum class ConnectionAfter { KeepOpen, Close };

struct Response {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::vector<BodyPiece> body;
    std::optional<platform::ReadableFile> file;  // what FileSegments read from
    std::shared_ptr<GeneratedBody> generated;     // or, without a file, what makes their bytes
    std::shared_ptr<const void> keepAlive;        // what string_view pieces point into, when it may be replaced
    ConnectionAfter connection = ConnectionAfter::KeepOpen;

    void add(std::string name, std::string value) { headers.emplace_back(std::move(name), std::move(value)); }
    const std::string* find(std::string_view name) const {
        for (const auto& [key, value] : headers) {
            if (key == name) return &value;
        }
        return nullptr;
    }
};

std::int64_t bodyLength(const std::vector<BodyPiece>& body);

// Whether the status forbids a Content-Length and a body (1xx, 204, 304).
bool statusHasNoBody(int status);

// Plain-text answers: a copy of the text, "Content-Type: text/plain; charset=utf-8" and
// "X-Content-Type-Options: nosniff".
Response plainText(int status, std::string_view text);
Response notFound();   // "404 page not found\n"
Response forbidden();  // "403 Forbidden\n"

// Connection-ending answers to requests that cannot be served at all.
Response badRequest();  // 400

}  // namespace quellin::http
