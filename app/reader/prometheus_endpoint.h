#pragma once
// GET /metrics: the newest page the publisher gave, served by the publisher's
// HTTP server.
#include <memory>
#include <mutex>
#include <string>

#include "app/reader/http_server.h"
#include "control/publish_addresses.h"

class PrometheusEndpoint {
public:
    // Listens on `address`; none, with the reason in plain words in
    // `problem`, when it cannot (the port is taken, the address is not this
    // machine's).
    static std::unique_ptr<PrometheusEndpoint> Start(const ListenAddress& address, std::string& problem);

    // The page that the following requests get.
    void Update(std::string page);

private:
    PrometheusEndpoint() = default;
    std::string Page();

    std::mutex mutex_;
    std::string page_;
    std::unique_ptr<HttpServer> server_;  // last, so that it stops before the page it serves goes
};
