#include "site/changes_route.hpp"

#include <optional>

#include "text/number.hpp"

namespace quellin::site {
namespace {

// The value of the first "since" parameter, when it is a decimal number.
std::optional<std::uint64_t> sinceOf(std::string_view query) {
    while (!query.empty()) {
        const std::size_t end = query.find('&');
        const std::string_view parameter = query.substr(0, end);
        if (parameter.starts_with("since=")) {
            const auto value = parseNumber<std::uint64_t>(parameter.substr(6));
            if (!value) return std::nullopt;
            return *value;
        }
        if (end == std::string_view::npos) break;
        query.remove_prefix(end + 1);
    }
    return std::nullopt;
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
