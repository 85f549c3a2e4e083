// What the recorder adds to each reply shown: its CSV line appended whole to a
// file on the local disk, with the system at once (RecordOneReply); beside it,
// the same line put on the disk before the next, as the console program does
// (AppendOnDiskEachLine), which the window does not pay for.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

#include "app/output_files/system_output_files.h"
#include "control/appended_output.h"
#include "control/reading_csv.h"
#include "control/recording.h"
#include "registers/register_map.h"
#include "tests/support/decoded_replies.h"

namespace {

std::vector<DecodedReply> Replies() {
    std::vector<DecodedReply> replies;
    for (int s = 0; s < 100; ++s) replies.push_back(DecodeWithBuiltInMap(PackDischarging(s * 37)));
    return replies;
}

std::string BenchPath() { return (std::filesystem::temp_directory_path() / "recording_bench.csv").string(); }

const LocalTime kAt{2026, 12, 13, 22, 14, 50, 123, 60};

void BM_RecordOneReply(benchmark::State& state) {
    const std::vector<DecodedReply> replies = Replies();
    const std::string path = BenchPath();
    std::filesystem::remove(path);
    Recording recording;
    if (!StartRecording(recording, SystemOutputFiles(), path, CsvHeader(BuiltInRegisterMap())).empty()) {
        state.SkipWithError("could not start recording");
        return;
    }
    size_t i = 0;
    for (auto _ : state) RecordReply(recording, kAt, replies[i++ % replies.size()]);
    if (!IsRecording(recording)) state.SkipWithError(recording.stopReason.c_str());
    StopRecording(recording);
    std::filesystem::remove(path);
}
BENCHMARK(BM_RecordOneReply);

void BM_AppendOnDiskEachLine(benchmark::State& state) {
    const std::vector<DecodedReply> replies = Replies();
    const std::string path = BenchPath();
    std::filesystem::remove(path);
    OpenedOutput opened =
        OpenCsvOutput(SystemOutputFiles(), path, Durability::EachText, CsvHeader(BuiltInRegisterMap()));
    if (!opened.output) {
        state.SkipWithError("could not open the file");
        return;
    }
    size_t i = 0;
    for (auto _ : state) opened.output->Append(CsvLine(kAt, replies[i++ % replies.size()]));
    if (opened.output->Failed()) state.SkipWithError("a line was not written");
    opened.output.reset();
    std::filesystem::remove(path);
}
BENCHMARK(BM_AppendOnDiskEachLine);

}  // namespace

BENCHMARK_MAIN();
