#pragma once
// One request's answer: protocol checks (Host, target form), the
// DNS-rebinding guard, then the route table.
#include <boost/beast/http/message.hpp>

#include "http/response.hpp"
#include "server/handler.hpp"
#include "site/site.hpp"

namespace quellin::site {

http::Response handleRequest(const Site& site, const server::RequestHead& request, std::string_view body = {});

// How large a body the request may carry: the contacts' and the selection's
// limits for requests that may use those routes, else the server's small one.
std::size_t requestBodyLimit(const Site& site, const server::RequestHead& request);

// The site as the server sees it.
class SiteHandler final : public server::Handler {
public:
    explicit SiteHandler(const Site& site) : site_(site) {}
    std::size_t bodyLimit(const server::RequestHead& request) const override { return requestBodyLimit(site_, request); }
    http::Response answer(const server::RequestHead& request, std::string_view body) const override {
        return handleRequest(site_, request, body);
    }

private:
    const Site& site_;
};

}  // namespace quellin::site
