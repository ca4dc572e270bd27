#pragma once
// One request's answer: protocol checks (Host, target form), the
// DNS-rebinding guard, then the route table.
#include <boost/beast/http/message.hpp>

#include "http/response.hpp"
#include "server/handler.hpp"
#include "site/site.hpp"

namespace quellin::site {

http::Response handleRequest(const Site& site, const server::RequestHead& request, std::string_view body = {});

// The site as the server sees it.
class SiteHandler final : public server::Handler {
public:
    explicit SiteHandler(const Site& site) : site_(site) {}
    http::Response answer(const server::RequestHead& request, std::string_view body) const override {
        return handleRequest(site_, request, body);
    }

private:
    const Site& site_;
};

}  // namespace quellin::site
