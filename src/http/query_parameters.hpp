#pragma once
// The parameters of a raw query ("a=1&b&c=3"), still escaped, in order.
#include <optional>
#include <string_view>

namespace quellin::http {

struct QueryParameter {
    std::string_view name;                  // before the first "="
    std::optional<std::string_view> value;  // after it; empty when the part has no "="
    std::string_view part;                  // the whole "name=value"
};

// Calls `visit` with each non-empty "&"-separated part of `query`.
template <class Visit>
void forEachQueryParameter(std::string_view query, Visit visit) {
    while (true) {
        const std::size_t amp = query.find('&');
        const std::string_view part = query.substr(0, amp);
        if (!part.empty()) {
            const std::size_t equals = part.find('=');
            std::optional<std::string_view> value;
            if (equals != std::string_view::npos) value = part.substr(equals + 1);
            visit(QueryParameter{part.substr(0, equals), value, part});
        }
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
}

}  // namespace quellin::http
