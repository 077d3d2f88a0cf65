// The parameter model's costs: one channel curve, a whole-set recompute (what a recall or a
// file load costs before the graph can draw), and a parameter file's load and save.
//   build-release/bench/bench_core_model --benchmark_repetitions=10
//       --benchmark_report_aggregates_only=true
#include "model/TarnQZLinkDoc.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// A plot area of 720 x 360 pixels, set on every set these benchmarks build so that the curves have
// pixel columns to be computed for.
const PlotRect kPlot{0, 0, 720, 360};

// Every section active: peaking bands and shelves with gain, steep crossovers of every family.
void MakeBusy(CAudio_Data& data)
{
    auto fillBands = [](CAudio_Channel& channel) {
        for (int j = 0; j < 6; ++j) {
            CFilter& band = channel.Band(j);
            // Bands 0 to 5 get types 0, 1, 2, 0, 1, 2, slopes alternating 0 and 1, frequencies 50,
            // 750, … 3550, and gain steps alternating 400 and 200.
            band.SetType(j % 3);
            band.SetSlope(j % 2);
            band.SetFreq(50 + 700 * j);
            band.SetBandwidthStep(20 + 40 * j);
            band.SetGainStep(j % 2 ? 200 : 400);
        }
    };
    for (auto& input : data.Inputs())
        fillBands(input);
    // k numbers the outputs so that each gets a different crossover. For example, output 2 gets
    // family 2, high-pass slope 1 at 80, low-pass slope 2 at 11000, and gain 382.
    int k = 0;
    for (auto& output : data.Outputs()) {
        fillBands(output);
        output.HighPass().SetFamily(k % 3);
        output.HighPass().SetSlope(3 - k % 4);
        output.HighPass().SetFreq(60 + 10 * k);
        output.LowPass().SetFamily(k % 3);
        output.LowPass().SetSlope(k % 4);
        output.LowPass().SetFreq(12000 - 500 * k);
        output.SetGain(380 + k);
        ++k;
    }
    // Set after every section has been filled, so the whole set draws into the same 720 x 360
    // area.
    data.SetPlotRect(kPlot);
}

void BM_ChannelCalcCurve(benchmark::State& state)
{
    CAudio_Data data;
    MakeBusy(data);
    CAudio_OutData& output = data.Output(0);
    for (auto _ : state) {
        // Only this output's summed curve is timed; its sections' responses are not recalculated
        // in the loop.
        output.CalcCurve();
        benchmark::DoNotOptimize(output.CurvePoints().data());
    }
}
BENCHMARK(BM_ChannelCalcCurve);

// state.range(0): 1 every section active, 0 a new set (every section flat).
void BM_WholeSetRecompute(benchmark::State& state)
{
    CAudio_Data data;
    if (state.range(0)) {
        MakeBusy(data);
    } else {
        data.SetPlotRect(kPlot);
    }
    for (auto _ : state) {
        // Every section of every channel is recalculated before CalcCurves, so the sums use fresh
        // section responses, as after a recall.
        for (auto& input : data.Inputs()) {
            for (int j = 0; j < input.BandCount(); ++j)
                input.Band(j).Recalc();
        }
        for (auto& output : data.Outputs()) {
            for (int j = 0; j < output.BandCount(); ++j)
                output.Band(j).Recalc();
        }
        data.CalcCurves();
        // Reading output 7's points keeps the recompute from being optimised away.
        benchmark::DoNotOptimize(data.Output(7).CurvePoints().data());
    }
}
// Arg 1 runs the busy set and Arg 0 the flat one.
BENCHMARK(BM_WholeSetRecompute)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

class FileFixture
{
public:
    FileFixture()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vrk-bench-XXXXXX").string();
        // mkdtemp rewrites the trailing XXXXXX in place, which is why the pattern is a mutable
        // string.
        if (mkdtemp(pattern.data())) m_dir = pattern;
        m_path = (m_dir / "bench.dia48").string();
        MakeBusy(m_doc.Data());
    }
    // Removes the temporary directory together with the file saved in it.
    ~FileFixture() { std::filesystem::remove_all(m_dir); }

    CTarnQZLinkDoc m_doc;
    std::filesystem::path m_dir;
    std::string m_path;
};

void BM_SaveParameterFile(benchmark::State& state)
{
    FileFixture files;
    for (auto _ : state) {
        if (files.m_doc.SaveParameterFile(files.m_path) != CTarnQZLinkDoc::FileStatus::ok) {
            state.SkipWithError("save failed");
            break;
        }
    }
}
BENCHMARK(BM_SaveParameterFile)->Unit(benchmark::kMicrosecond);

void BM_LoadParameterFile(benchmark::State& state)
{
    FileFixture files;
    // The load needs a file, so one untimed save comes first; if it fails, the benchmark is
    // skipped.
    if (files.m_doc.SaveParameterFile(files.m_path) != CTarnQZLinkDoc::FileStatus::ok) {
        state.SkipWithError("save failed");
        return;
    }
    for (auto _ : state) {
        if (files.m_doc.LoadParameterFile(files.m_path) != CTarnQZLinkDoc::FileStatus::ok) {
            state.SkipWithError("load failed");
            break;
        }
    }
}
BENCHMARK(BM_LoadParameterFile)->Unit(benchmark::kMicrosecond);

// A load followed by the curves the graph draws: what opening a file costs until it is shown.
void BM_LoadParameterFileAndCurves(benchmark::State& state)
{
    FileFixture files;
    if (files.m_doc.SaveParameterFile(files.m_path) != CTarnQZLinkDoc::FileStatus::ok) {
        state.SkipWithError("save failed");
        return;
    }
    for (auto _ : state) {
        files.m_doc.LoadParameterFile(files.m_path);
        // The load alone leaves the curves stale; CalcCurves brings them to what the graph draws.
        files.m_doc.Data().CalcCurves();
        benchmark::DoNotOptimize(files.m_doc.Data().Output(7).CurvePoints().data());
    }
}
BENCHMARK(BM_LoadParameterFileAndCurves)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
