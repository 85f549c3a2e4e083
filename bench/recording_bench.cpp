// What the recorder adds to each reply shown: its CSV line written whole and
// flushed to a file on the local disk.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

#include "control/reading_csv.h"
#include "control/recording.h"
#include "registers/register_map.h"
#include "tests/support/decoded_replies.h"

namespace {

void BM_RecordOneReply(benchmark::State& state) {
    std::vector<DecodedReply> replies;
    for (int s = 0; s < 100; ++s) replies.push_back(DecodeWithBuiltInMap(PackDischarging(s * 37)));
    const std::string path = (std::filesystem::temp_directory_path() / "recording_bench.csv").string();
    std::filesystem::remove(path);
    Recording recording;
    if (!StartRecording(recording, path, CsvHeader(BuiltInRegisterMap())).empty()) {
        state.SkipWithError("could not start recording");
        return;
    }
    const LocalTime at{2026, 12, 13, 22, 14, 50, 123, 60};
    size_t i = 0;
    for (auto _ : state) RecordReply(recording, at, replies[i++ % replies.size()]);
    if (!IsRecording(recording)) state.SkipWithError(recording.stopReason.c_str());
    StopRecording(recording);
    std::filesystem::remove(path);
}
BENCHMARK(BM_RecordOneReply);

}  // namespace

BENCHMARK_MAIN();
