// The publisher's HTTP endpoint against clients on the loopback: requests
// of every kind answered by what they are, and a crowd of idle, trickling
// and never-reading clients that neither delays a scrape nor a stop.
#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/reader/http_server.h"
#include "tests/e2e/meter_process.h"
#include "tests/publish/held_clients.h"
#include "tests/publish/servers.h"

namespace {

constexpr const char* kScrape = "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: */*\r\n\r\n";
// What a scrape may take however the endpoint is loaded: the bound of every wait below.
constexpr int kScrapeMs = 2000;

class HttpEndpointTest : public ::testing::Test {
protected:
    void SetUp() override {
        meter_.emplace(METER_SIM_PATH, dir_.filePath("meter"), QStringList{"--freeze"});
        ASSERT_TRUE(meter_->Ready()) << meter_->Log();
        port_ = FreePort();
        publisher_.start(READER_PATH, {"publish", "--port", dir_.filePath("meter"), "--retries", "0", "--interval",
                                       "0.2", "--prometheus", QString::number(port_)});
        ASSERT_TRUE(publisher_.waitForStarted(5000));
        ASSERT_TRUE(AcceptsConnections(port_)) << Said();
        // Until the meter's first round is on the page.
        const QDeadlineTimer deadline(10000);
        while (Exchange(port_, kScrape, kScrapeMs).body.find("qavn_meter_up{") == std::string::npos) {
            ASSERT_FALSE(deadline.hasExpired()) << Said();
        }
    }
    void TearDown() override {
        if (publisher_.state() == QProcess::NotRunning) return;
        ::kill(static_cast<pid_t>(publisher_.processId()), SIGTERM);
        publisher_.waitForFinished(10000);
    }
    std::string Said() { return publisher_.readAllStandardError().toStdString(); }

    QTemporaryDir dir_;
    std::optional<MeterProcess> meter_;
    QProcess publisher_;
    int port_ = 0;
};

TEST_F(HttpEndpointTest, EachRequestIsAnsweredByWhatItIsAndAtOnce) {
    const std::string megabyteHead = "GET /metrics HTTP/1.1\r\nX-Padding: " + std::string(1 << 20, 'a') + "\r\n\r\n";
    struct Case {
        const char* what;
        std::string request;
        int status;
    };
    for (const Case& c : {
             Case{"a scrape", kScrape, 200},
             Case{"a scrape with a query", "GET /metrics?name[]=qavn_meter_up HTTP/1.1\r\nHost: x\r\n\r\n", 200},
             Case{"HTTP/1.0", "GET /metrics HTTP/1.0\r\n\r\n", 200},
             // Sent as it is, gzip accepted or not: compressing cost ten times the rest of a scrape.
             Case{"as Prometheus asks",
                  "GET /metrics HTTP/1.1\r\nHost: x\r\nAccept: text/plain;version=0.0.4;q=0.5,*/*;q=0.1\r\n"
                  "Accept-Encoding: gzip\r\nX-Prometheus-Scrape-Timeout-Seconds: 10\r\n\r\n",
                  200},
             Case{"HEAD", "HEAD /metrics HTTP/1.1\r\nHost: x\r\n\r\n", 200},
             Case{"a path with no page", "GET /metric HTTP/1.1\r\nHost: x\r\n\r\n", 404},
             Case{"the root", "GET / HTTP/1.1\r\nHost: x\r\n\r\n", 404},
             Case{"POST", "POST /metrics HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc", 405},
             Case{"DELETE", "DELETE /metrics HTTP/1.1\r\nHost: x\r\n\r\n", 405},
             Case{"lines ending in LF alone", "GET /metrics HTTP/1.1\n\n", 400},
             Case{"one header line ending in LF alone", "GET /metrics HTTP/1.1\r\nHost: x\nAccept: */*\r\n\r\n", 400},
             Case{"no method known", "BREW /metrics HTTP/1.1\r\n\r\n", 400},
             Case{"not HTTP", "hello\r\n\r\n", 400},
             Case{"a head of a megabyte", megabyteHead, 431},
         }) {
        SCOPED_TRACE(c.what);
        const RawAnswer answer = Exchange(port_, c.request, kScrapeMs);
        EXPECT_EQ(answer.status, c.status) << answer.head;
        if (c.status == 200 && !c.request.starts_with("HEAD")) {
            EXPECT_NE(answer.body.find("qavn_meter_up{"), std::string::npos) << answer.body;
        } else if (c.status == 200) {
            EXPECT_EQ(answer.body, "");
            EXPECT_NE(answer.head.find("Content-Length: "), std::string::npos) << answer.head;
        }
    }
}

TEST_F(HttpEndpointTest, ScrapesAreAnsweredWhileACrowdHoldsConnectionsAndTheCrowdIsCutOff) {
    HeldClients crowd(port_, 200, 10, 5);
    ASSERT_TRUE(crowd.AllConnected(10000));
    // Until the server has closed every idle and trickling client once (each
    // after 2 s, however often it sends), while they connect again at once.
    int scrapes = 0;
    const QDeadlineTimer deadline(15000);
    while (!crowd.EachCutOffOnce(0)) {
        ASSERT_FALSE(deadline.hasExpired()) << "the crowd is not cut off";
        const RawAnswer answer = Exchange(port_, kScrape, kScrapeMs);
        ASSERT_EQ(answer.status, 200) << "scrape " << scrapes << ": " << answer.head;
        ASSERT_NE(answer.body.find("qavn_meter_up{"), std::string::npos);
        ++scrapes;
    }
    EXPECT_EQ(crowd.StatusesBeforeClosing(), std::set<int>{408});
    const RawAnswer after = Exchange(port_, kScrape, kScrapeMs);
    EXPECT_EQ(after.status, 200) << after.head;
}

TEST_F(HttpEndpointTest, TermEndsThePublisherWithinASecondWhileACrowdHoldsConnections) {
    HeldClients crowd(port_, 200, 10, 5);
    ASSERT_TRUE(crowd.AllConnected(10000));
    ASSERT_EQ(Exchange(port_, kScrape, kScrapeMs).status, 200);
    ::kill(static_cast<pid_t>(publisher_.processId()), SIGTERM);
    ASSERT_TRUE(publisher_.waitForFinished(1000)) << "still running a second after SIGTERM";
    EXPECT_EQ(publisher_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(publisher_.exitCode(), 0) << Said();
}

// Past the cap a connection is refused with 503 at once, and the slots come
// back as the held ones close.
TEST_F(HttpEndpointTest, BeyondTheCapANewConnectionIsRefusedAtOnceAndServedOnceOthersClose) {
    {
        HeldClients crowd(port_, static_cast<int>(HttpServer::kMostConnections), 0, 0);
        ASSERT_TRUE(crowd.AllConnected(10000));
        const RawAnswer refused = Exchange(port_, kScrape, kScrapeMs);
        EXPECT_EQ(refused.status, 503) << refused.head;
    }
    RawAnswer served;
    // The server sees the crowd's closes a moment after they are made.
    for (int tries = 0; tries < 1000 && served.status != 200; ++tries) served = Exchange(port_, kScrape, kScrapeMs);
    EXPECT_EQ(served.status, 200) << served.head;
}

}  // namespace
