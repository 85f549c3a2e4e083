// Where a request head ends in the bytes a client has sent, and which heads
// the server refuses before any parsing.
#include <gtest/gtest.h>

#include <string>

#include "control/http_head.h"

namespace {

constexpr const char* kScrape = "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1:9101\r\nAccept: */*\r\n\r\n";

TEST(HttpHead, StatesOfWhatArrivedAtOnce) {
    struct Case {
        std::string received;
        size_t limit;
        HeadState state;
    };
    const std::string scrape = kScrape;
    for (const Case& c : {
             Case{scrape, 8192, HeadState::Complete},
             Case{"GET /metrics HTTP/1.1\r\nHost: x\r\n", 8192, HeadState::Incomplete},
             Case{"", 8192, HeadState::Incomplete},
             Case{"GET /metrics HTTP/1.1\n\n", 8192, HeadState::BareLineFeed},
             Case{"GET /metrics HTTP/1.1\r\nHost: x\n\r\n", 8192, HeadState::BareLineFeed},
             Case{"\nGET /metrics HTTP/1.1\r\n\r\n", 8192, HeadState::BareLineFeed},
             // A body is not the head: its line ends are its own.
             Case{"POST /metrics HTTP/1.1\r\nContent-Length: 4\r\n\r\na\nb\n", 8192, HeadState::Complete},
             // The limit counts the head with its empty line.
             Case{scrape, scrape.size(), HeadState::Complete},
             Case{scrape, scrape.size() - 1, HeadState::TooLarge},
             Case{std::string(99, 'a'), 100, HeadState::Incomplete},
             Case{std::string(100, 'a'), 100, HeadState::TooLarge},
             Case{std::string(1 << 20, 'a'), 8192, HeadState::TooLarge},
         }) {
        EXPECT_EQ(HeadStateOf(c.received, 0, c.limit), c.state) << c.received;
    }
}

// Each byte looked at once: fed a byte at a time, with where the previous
// bytes ended, the head stays incomplete until its last byte, which decides.
TEST(HttpHead, ByteByByteTheLastByteDecides) {
    struct Case {
        std::string request;
        HeadState state;
    };
    for (const Case& c :
         {Case{kScrape, HeadState::Complete}, Case{"GET / HTTP/1.1\r\nHost: x\n", HeadState::BareLineFeed},
          Case{"GET / HTTP/1.1\r\r\n\r\n", HeadState::Complete}, Case{std::string(64, 'a'), HeadState::TooLarge}}) {
        std::string received;
        HeadState state = HeadState::Incomplete;
        for (char byte : c.request) {
            ASSERT_EQ(state, HeadState::Incomplete) << received;
            const size_t before = received.size();
            received += byte;
            state = HeadStateOf(received, before, 64);
        }
        EXPECT_EQ(state, c.state) << c.request;
    }
}

}  // namespace
