// The link's per-tick costs: the pump asks every open panel's working set for its next pending
// message on every tick (30 ms on the 2 in/4 out panel), and a store or download builds the
// whole-channel block of every output.
//   build-release/bench/bench_core_link --benchmark_repetitions=10
//       --benchmark_report_aggregates_only=true
#include "link/ChangeSearch.h"
#include "link/ParameterMessages.h"
#include "model/Audio_Data.h"

#include <benchmark/benchmark.h>

namespace {

// Nothing marked: the search visits every mark of all 12 records and returns the level poll.
void NextPendingMessageNothingMarked(benchmark::State& state)
{
    CAudio_Data set;
    set.SetAddress(1);
    ClearAllChanges(set);
    for (auto _ : state) {
        auto message = NextPendingMessage(set);
        benchmark::DoNotOptimize(message.get());
    }
}
BENCHMARK(NextPendingMessageNothingMarked);

// An output with every section active and a name: the longest frame the PC writes (91 bytes).
void OutputChannelData(benchmark::State& state)
{
    CAudio_Data set;
    set.SetAddress(1);
    auto& out = set.Output(5);
    for (int j = 0; j < 6; ++j) {
        out.Band(j).SetFreq(100 + 900 * j);
        out.Band(j).SetGainStep(250 + 20 * j);
        out.Band(j).SetBandwidthStep(30 * j);
    }
    out.HighPass().SetFreq(80);
    out.LowPass().SetFreq(16000);
    out.SetName("Mid Hi");
    for (auto _ : state) {
        auto message = BuildChannelData(set, kChannelOutput, 3, 5);
        benchmark::DoNotOptimize(message.get());
    }
}
BENCHMARK(OutputChannelData);

} // namespace

BENCHMARK_MAIN();
