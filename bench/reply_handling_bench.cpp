// Cost of one complete reply in the core: 105 calls of OnByteReceived, the
// last of which decodes the 50 rows into the in-memory window; and of the
// decoding of the reply's bytes alone, with no window.
#include <benchmark/benchmark.h>

#include "control/connection.h"
#include "control/response_framing.h"
#include "registers/register_map.h"
#include "registers/reply_decoding.h"
#include "tests/fakes/test_host.h"
#include "tests/support/replies.h"

namespace {

void OneReply(benchmark::State& state) {
    TestHost t;
    OnConnectClicked(t.host);
    const Bytes reply = ReadReply(PackInUse());
    for (auto _ : state) {
        t.host.session.awaitedAddress = 1;  // the read request this reply answers is out
        for (std::uint8_t b : reply) OnByteReceived(t.host, b);
        benchmark::DoNotOptimize(t.window.rows.data());
    }
    if (t.window.rows.size() != 50 || t.host.session.rejectedReplies != 0) state.SkipWithError("reply not decoded");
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
BENCHMARK(DecodeOnly)->Unit(benchmark::kMicrosecond)->Repetitions(10)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
