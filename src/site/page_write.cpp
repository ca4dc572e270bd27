/*
 * Decides whether a write may go ahead. refusedPageWrite gathers a request's headers and sizes
 * into a PageWrite, checkPageWrite judges that plain struct, and a Refusal becomes a plain-text
 * response. An empty result from either means there is no objection.
 */
#include "site/page_write.hpp"

#include <iterator>

#include "site/host_check.hpp"
#include "text/ascii.hpp"

namespace quellin::site {
namespace {

template <class Name>
std::optional<std::string_view> single(const server::RequestHead& request, Name name) {
    auto [first, last] = request.equal_range(name);
    // A repeated field counts as absent, so neither of two differing values is picked.
    if (first == last || std::next(first) != last) return std::nullopt;
    return std::string_view(first->value().data(), first->value().size());
}

}  // namespace

std::optional<Refusal> checkPageWrite(const PageWrite& request) {
    constexpr std::string_view scheme = "http://";
    const bool fromPage = request.fetchSite ? equalsIgnoringCase(*request.fetchSite, "same-origin")
                                            : request.origin && request.origin->starts_with(scheme) &&
                                                  namesThisListener(request.origin->substr(scheme.size()), request.port);
    if (!fromPage) return Refusal{403, "Changes are taken only from the page itself.\n"};
    if (request.expectedType.empty()) return std::nullopt;
    // Parameters are cut off, so "text/csv; charset=utf-8" compares as "text/csv". A missing
    // header gives an empty type, which cannot match here.
    const std::string_view type =
        request.contentType ? trimSpacesAndTabs(request.contentType->substr(0, request.contentType->find(';'))) : "";
    if (!equalsIgnoringCase(type, request.expectedType))
        return Refusal{400, "The body must be " + std::string(request.expectedType) + ".\n"};
    // A body of exactly the limit passes.
    if (request.bodyBytes > request.bodyLimit) {
        return Refusal{413, "The body is larger than " + std::to_string(request.bodyLimit / 1024) + " KiB.\n"};
    }
    return std::nullopt;
}

std::optional<http::Response> refusedPageWrite(const server::RequestHead& request, std::size_t bodyBytes,
                                               std::uint16_t port, std::string_view expectedType,
                                               std::size_t bodyLimit) {
    PageWrite write;
    write.fetchSite = single(request, "Sec-Fetch-Site");
    write.origin = single(request, boost::beast::http::field::origin);
    write.contentType = single(request, boost::beast::http::field::content_type);
    write.port = port;
    write.bodyBytes = bodyBytes;
    write.bodyLimit = bodyLimit;
    write.expectedType = expectedType;
    auto refusal = checkPageWrite(write);
    if (!refusal) return std::nullopt;
    return http::plainText(refusal->status, refusal->message);
}

}  // namespace quellin::site
