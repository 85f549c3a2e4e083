/*
 * Serves the newest metrics page over HTTP. Start builds the endpoint with a page for no meters,
 * registers one /metrics route whose handler copies the page under the mutex, and then starts the
 * server. Update swaps in a new page under the same mutex, so a request gets either the old page
 * or the new one, never a half-written one.
 */
#include "app/reader/prometheus_endpoint.h"

#include <vector>

#include "control/publish_prometheus.h"
#include "messages/messages.h"
#include "link/number_texts.h"

std::unique_ptr<PrometheusEndpoint> PrometheusEndpoint::Start(const ListenAddress& address, std::string& problem) {
    std::unique_ptr<PrometheusEndpoint> endpoint(new PrometheusEndpoint());
    // Until the first Update, a scrape gets the page for no meters rather than nothing.
    endpoint->page_ = MetricsText({});
    PrometheusEndpoint* const served = endpoint.get();
    std::vector<HttpRoute> routes{{"/metrics", [served] {
                                       return HttpPage{std::string(kMetricsContentType), served->Page()};
                                   }}};
    std::string reason;
    if (!(endpoint->server_ = HttpServer::Start(address, std::move(routes), reason))) {
        problem = Say(Message::PrometheusCannotListen,
                      {{"host", address.host}, {"port", DecimalText(address.port)}, {"reason", reason}});
        return nullptr;
    }
    return endpoint;
}

void PrometheusEndpoint::Update(std::string page) {
    const std::lock_guard lock(mutex_);
    page_ = std::move(page);
}

std::string PrometheusEndpoint::Page() {
    const std::lock_guard lock(mutex_);
    return page_;
}
