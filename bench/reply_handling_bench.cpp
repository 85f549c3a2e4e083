// Cost of one complete reply in the core, as the ports hand it over: byte by
// byte to OnByteReceived (`OneReply`: 105 calls, the last of which decodes
// the 50 rows into the in-memory window) and as one arrival to
// OnBytesReceived (`OneReplyInOneArrival`, what both ports do); both repeat
// one reply, as a meter at rest sends it. Then replies that move n of the
// registers from one to the next, as one arrival (`ChangedRows/n`: 8 is a
// pack in use, 50 every row, the format register's included); the decoding
// of the reply's bytes alone, with no window (`DecodeOnly`); and the reply
// as one arrival after k bytes that belong to no frame came in the Win32
// port's reads of at most 512 bytes (`ReplyAfterStrayBytes/k`, those not
// timed), whose fit to a constant shows that what has come before does not
// make a reply dearer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <vector>

#include "control/connection.h"
#include "control/response_framing.h"
#include "registers/register_map.h"
#include "registers/reply_decoding.h"
#include "tests/fakes/test_host.h"
#include "tests/support/replies.h"

namespace {

constexpr std::size_t kPortRead = 512;  // the Win32 port's read buffer

bool Decoded(const TestHost& t) { return t.window.rows.size() == 50 && t.host.session.rejectedReplies == 0; }

void OneReply(benchmark::State& state) {
    TestHost t;
    OnConnectClicked(t.host);
    const Bytes reply = ReadReply(PackInUse());
    for (auto _ : state) {
        t.host.session.awaitedAddress = 1;  // the read request this reply answers is out
        for (std::uint8_t b : reply) OnByteReceived(t.host, b);
        benchmark::DoNotOptimize(t.window.rows.data());
    }
    if (!Decoded(t)) state.SkipWithError("reply not decoded");
}

void OneReplyInOneArrival(benchmark::State& state) {
    TestHost t;
    OnConnectClicked(t.host);
    const Bytes reply = ReadReply(PackInUse());
    for (auto _ : state) {
        t.host.session.awaitedAddress = 1;
        OnBytesReceived(t.host, reply);
        benchmark::DoNotOptimize(t.window.rows.data());
    }
    if (!Decoded(t)) state.SkipWithError("reply not decoded");
}

// The registers moved by one in the order they move on a meter in use: the
// measured values first, then the others by address; n of them.
Registers Moved(Registers registers, std::size_t n) {
    constexpr std::array<std::size_t, 8> kMeasured{0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x0B, 0x17};
    std::vector<std::size_t> order(kMeasured.begin(), kMeasured.end());
    for (std::size_t a = 0; a < registers.size(); ++a) {
        if (std::find(kMeasured.begin(), kMeasured.end(), a) == kMeasured.end()) order.push_back(a);
    }
    for (std::size_t i = 0; i < n; ++i) registers[order[i]] += 1;
    return registers;
}

void ChangedRows(benchmark::State& state) {
    TestHost t;
    OnConnectClicked(t.host);
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::array<Bytes, 2> replies{ReadReply(PackInUse()), ReadReply(Moved(PackInUse(), n))};
    std::size_t next = 0;
    for (auto _ : state) {
        t.host.session.awaitedAddress = 1;
        OnBytesReceived(t.host, replies[next]);
        next ^= 1;
        benchmark::DoNotOptimize(t.window.rows.data());
    }
    if (!Decoded(t)) state.SkipWithError("reply not decoded");
}

void ReplyAfterStrayBytes(benchmark::State& state) {
    TestHost t;
    OnConnectClicked(t.host);
    // No address or function of a frame: nothing begins among them.
    const Bytes stray(static_cast<std::size_t>(state.range(0)), 0x55);
    const Bytes reply = ReadReply(PackInUse());
    for (auto _ : state) {
        state.PauseTiming();
        for (std::size_t at = 0; at < stray.size(); at += kPortRead) {
            OnBytesReceived(t.host, std::span(stray).subspan(at, std::min(kPortRead, stray.size() - at)));
        }
        t.host.session.awaitedAddress = 1;
        state.ResumeTiming();
        OnBytesReceived(t.host, reply);
        benchmark::DoNotOptimize(t.window.rows.data());
    }
    state.SetComplexityN(static_cast<std::int64_t>(stray.size() + reply.size()));  // the bytes the line carried
    if (!Decoded(t)) state.SkipWithError("reply not decoded");
}

void DecodeOnly(benchmark::State& state) {
    const Bytes reply = ReadReply(PackInUse());
    for (auto _ : state) {
        DecodedReply decoded = DecodeReply(reply, BuiltInRegisterMap());
        benchmark::DoNotOptimize(decoded);
    }
}

}  // namespace

BENCHMARK(OneReply)->Unit(benchmark::kMicrosecond)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(OneReplyInOneArrival)->Unit(benchmark::kMicrosecond)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(ChangedRows)->Unit(benchmark::kMicrosecond)->Arg(8)->Arg(50)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(DecodeOnly)->Unit(benchmark::kMicrosecond)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(ReplyAfterStrayBytes)
    ->Unit(benchmark::kMicrosecond)
    ->Arg(0)
    ->Arg(128)
    ->Arg(256)
    ->Arg(512)
    ->Arg(1024)
    ->Complexity(benchmark::o1);

BENCHMARK_MAIN();
