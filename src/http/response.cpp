/*
 * Measures bodies and builds the fixed short answers. Those answers go through plainText and so
 * share its headers; badRequest then overrides the connection setting a Response starts with. The
 * head serializer combines bodyLength and statusHasNoBody to decide on Content-Length.
 */
#include "http/response.hpp"

namespace quellin::http {
namespace {

struct PieceLength {
    std::int64_t operator()(std::string_view text) const { return static_cast<std::int64_t>(text.size()); }
    std::int64_t operator()(const std::string& text) const { return static_cast<std::int64_t>(text.size()); }
    // The declared length is taken as it stands, without looking at the file, so it must equal the
    // bytes that are sent.
    std::int64_t operator()(const FileSegment& segment) const { return segment.length; }
};

}  // namespace

std::int64_t bodyLength(const std::vector<BodyPiece>& body) {
    std::int64_t total = 0;
    // "ab" and a segment of length 10 give 12; no pieces give 0.
    for (const BodyPiece& piece : body) total += std::visit(PieceLength{}, piece);
    return total;
}

bool statusHasNoBody(int status) { return (status >= 100 && status < 200) || status == 204 || status == 304; }

Response plainText(int status, std::string_view text) {
    Response response;
    response.status = status;
    response.add("Content-Type", "text/plain; charset=utf-8");
    response.add("X-Content-Type-Options", "nosniff");
    // Owned: the text is often made for this answer ("415 " + why).
    response.body.emplace_back(std::string(text));
    return response;
}

Response notFound() { return plainText(404, "404 page not found\n"); }

Response forbidden() { return plainText(403, "403 Forbidden\n"); }

Response badRequest() {
    Response response = plainText(400, "400 Bad Request\n");
    response.connection = ConnectionAfter::Close;
    return response;
}

}  // namespace quellin::http
