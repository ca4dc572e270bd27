#include "site/changes_route.hpp"

#include <optional>

#include "http/query_parameters.hpp"
#include "text/number.hpp"

namespace quellin::site {
namespace {

// The value of the first "since" parameter, when it is a decimal number.
std::optional<std::uint64_t> sinceOf(std::string_view query) {
    std::optional<std::uint64_t> since;
    bool seen = false;
    http::forEachQueryParameter(query, [&](const http::QueryParameter& parameter) {
        if (seen || parameter.name != "since" || !parameter.value) return;
        seen = true;
        if (auto value = parseNumber<std::uint64_t>(*parameter.value)) since = *value;
    });
    return since;
}

}  // namespace

http::Response changesResponse(const CurrentRecords& records, std::string_view rawQuery) {
    http::Response response;
    response.add("Content-Type", "application/json; charset=utf-8");
    response.add("Cache-Control", "no-store");
    response.body.emplace_back(records.changesSince(sinceOf(rawQuery)));
    return response;
}

}  // namespace quellin::site
