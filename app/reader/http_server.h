#pragma once
// The publisher's HTTP/1.1 server: pages at fixed paths, with bounds that a
// network cannot push it past. One thread holds every connection and gathers
// each request head, at most kHeadBytes within kHeadMs of connecting; whole
// heads go to a pool of workers where cpp-httplib parses them and writes
// the answer, which the connection thread then sends within kSendMs. An
// idle, trickling or never-reading client holds a slot and a few bytes,
// never a worker; past kMostConnections a new one is refused at once.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "control/publish_addresses.h"

struct HttpPage {
    std::string contentType;
    std::string body;
};

// A page at an exact path (the query is not looked at), for GET and HEAD;
// another method there is answered 405, a path with no route 404. `page`
// runs on a worker thread.
struct HttpRoute {
    std::string path;
    std::function<HttpPage()> page;
};

class HttpServer {
public:
    static constexpr int kHeadMs = 2000;        // the whole request head, from connecting
    static constexpr int kSendMs = 2000;        // the whole answer, from its being ready
    static constexpr size_t kHeadBytes = 8192;  // a scrape's head is a few hundred bytes
    static constexpr size_t kMostConnections = 256;

    // Listens on `address`; none, with the system's reason in `reason`, when
    // it cannot (the port is taken, the address is not this machine's).
    static std::unique_ptr<HttpServer> Start(const ListenAddress& address, std::vector<HttpRoute> routes,
                                             std::string& reason);
    // Closes every connection, whatever its clients are doing, and returns
    // once the threads have ended.
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    struct Parts;

private:
    explicit HttpServer(std::unique_ptr<Parts> parts);
    std::unique_ptr<Parts> parts_;
};
