#pragma once
// GET /metrics over HTTP/1.1 on a thread of its own: a small server that
// answers one request per connection with the newest page it was given.
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "control/publish_addresses.h"

class PrometheusEndpoint {
public:
    // Listens on `address`; none, with the reason in plain words in
    // `problem`, when it cannot (the port is taken, the address is not this
    // machine's).
    static std::unique_ptr<PrometheusEndpoint> Start(const ListenAddress& address, std::string& problem);
    ~PrometheusEndpoint();
    PrometheusEndpoint(const PrometheusEndpoint&) = delete;
    PrometheusEndpoint& operator=(const PrometheusEndpoint&) = delete;

    // The page that the following requests get.
    void Update(std::string page);

private:
    PrometheusEndpoint(int listener, int stopRead, int stopWrite);
    void Serve();
    void Answer(int connection);

    int listener_, stopRead_, stopWrite_;
    std::mutex mutex_;
    std::string page_;
    std::thread thread_;
};
