#pragma once
// The preconditions of a request for a file, evaluated in the order HTTP
// prescribes (If-Match, If-Unmodified-Since, If-None-Match, If-Modified-Since),
// and the If-Range test. Files carry no entity tag, so a tag never matches;
// "*" matches any file that exists. Times are whole seconds.
#include <cstdint>
#include <optional>
#include <string_view>

namespace quellin::http {

enum class MethodKind { GetOrHead, Other };

struct ConditionalHeaders {
    std::optional<std::string_view> ifMatch;
    std::optional<std::string_view> ifNoneMatch;
    std::optional<std::string_view> ifModifiedSince;
    std::optional<std::string_view> ifUnmodifiedSince;
};

enum class Precondition { Proceed, NotModified, Failed };

// `modified` is the file's modification time, empty when it has none to show.
Precondition evaluatePreconditions(const ConditionalHeaders& headers, MethodKind method,
                                   std::optional<std::int64_t> modified);

// Whether a Range request with this If-Range value still gets its ranges: only
// for a date equal to the modification time; an entity tag never matches.
bool ifRangeHolds(std::string_view ifRange, std::optional<std::int64_t> modified);

}  // namespace quellin::http
