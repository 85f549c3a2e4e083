// Cost of one complete reply in the core: 105 calls of OnByteReceived, the
// last of which decodes the 50 rows into the in-memory window.
#include <benchmark/benchmark.h>

#include "control/connection.h"
#include "link/response_framing.h"
#include "tests/fakes/test_host.h"
#include "tests/support/replies.h"

namespace {

Registers Plausible() {
    Registers r{};
    r[0] = 1;
    r[2] = 0x1212;  // 2 voltage places, 1 tyre place; discharge current with 2 places
    r[3] = 5123;
    r[4] = 1520;
    r[5] = 253;
    r[6] = 4096 + 31;
    r[7] = 987;
    r[0x23] = 192 * 256 + 168;
    r[0x24] = 1 * 256 + 100;
    r[0x25] = 502;
    r[0x26] = 24 * 256 + 5;
    r[0x31] = 100;
    return r;
}

void OneReply(benchmark::State& state) {
    TestHost t;
    OnConnectClicked(t.host);
    const Bytes reply = ReadReply(Plausible());
    for (auto _ : state) {
        for (std::uint8_t b : reply) OnByteReceived(t.host, b);
        benchmark::DoNotOptimize(t.window.rows.data());
    }
    if (t.window.rows.size() != 50 || t.link().rejectedReplies != 0) state.SkipWithError("reply not decoded");
}

}  // namespace

BENCHMARK(OneReply)->Unit(benchmark::kMicrosecond)->Repetitions(10)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
