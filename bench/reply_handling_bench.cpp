// Cost of one complete reply in the core, as the ports hand it over: byte by
// byte to OnByteReceived (`OneReply`: 105 calls, the last of which decodes
// the 50 rows into the in-memory window) and as one arrival to
// OnBytesReceived (`OneReplyInOneArrival`, what the Win32 port's poll does);
// the decoding of the reply's bytes alone, with no window (`DecodeOnly`); and
// and the reply as one arrival after k bytes that belong to no frame came
// in the Win32 port's reads of at most 512 bytes (`ReplyAfterStrayBytes/k`,
// those not timed), whose fit to a constant shows that what has come before
// does not make a reply dearer.
#include <benchmark/benchmark.h>

#include <algorithm>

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
