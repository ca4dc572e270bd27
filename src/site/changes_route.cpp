#include "site/changes_route.hpp"

#include <charconv>
#include <optional>

namespace quellin::site {
namespace {

// The value of the first "since" parameter, when it is a decimal number.
std::optional<std::uint64_t> sinceOf(std::string_view query) {
    while (!query.empty()) {
        const std::size_t end = query.find('&');
        const std::string_view parameter = query.substr(0, end);
        if (parameter.starts_with("since=")) {
            const std::string_view digits = parameter.substr(6);
            std::uint64_t value = 0;
            const auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
            if (error != std::errc() || stop != digits.data() + digits.size() || digits.empty()) return std::nullopt;
            return value;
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
