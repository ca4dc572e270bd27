/*
 * Decides whether a file request goes ahead, is answered as unchanged or fails, by comparing the
 * header dates with the file's modification time. A header date that cannot be parsed is ignored,
 * as is any date test when the modification time is unknown.
 */
#include "http/conditional_request.hpp"

#include "http/http_date.hpp"
#include "text/ascii.hpp"

namespace quellin::http {
namespace {

// If-Match / If-None-Match against a file that exists and has no entity tag.
bool anyTagMatches(std::string_view value) { return trimSpacesAndTabs(value) == "*"; }

}  // namespace

Precondition evaluatePreconditions(const ConditionalHeaders& headers, MethodKind method,
                                   std::optional<std::int64_t> modified) {
    if (headers.ifMatch) {
        // If-Match, when present, settles this step alone: even after a match, If-Unmodified-Since
        // is not consulted.
        if (!anyTagMatches(*headers.ifMatch)) return Precondition::Failed;
    } else if (headers.ifUnmodifiedSince && modified) {
        auto since = parseHttpDate(trimSpacesAndTabs(*headers.ifUnmodifiedSince));
        if (since && *modified > *since) return Precondition::Failed;
    }

    if (headers.ifNoneMatch) {
        if (anyTagMatches(*headers.ifNoneMatch)) {
            return method == MethodKind::GetOrHead ? Precondition::NotModified : Precondition::Failed;
        }
        return Precondition::Proceed;  // If-Modified-Since is not looked at then
    }
    if (method == MethodKind::GetOrHead && headers.ifModifiedSince && modified) {
        auto since = parseHttpDate(trimSpacesAndTabs(*headers.ifModifiedSince));
        // Equal times count as unchanged here and also pass the If-Unmodified-Since test above, so
        // a client can send back the Last-Modified value it was given.
        if (since && *modified <= *since) return Precondition::NotModified;
    }
    return Precondition::Proceed;
}

bool ifRangeHolds(std::string_view ifRange, std::optional<std::int64_t> modified) {
    if (!modified) return false;
    auto date = parseHttpDate(trimSpacesAndTabs(ifRange));
    // An entity tag does not parse as a date and so fails here. The match must be exact: a later
    // date does not hold either.
    return date && *date == *modified;
}

}  // namespace quellin::http
