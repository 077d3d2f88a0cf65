// Cost of the measurement work: one six-band fit over the whole grid, and a long measurement
// smoothed onto the grid.
#include "measure/EqFit.h"
#include "measure/Measurement.h"
#include "response/EQ.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace {

// A room-like measurement: six peaks and dips on the processor's steps, plus 0.5 dB noise.
GridCurve SyntheticMeasurement(const CEQ& channel)
{
    const std::array<FitBand, kFitBands> bands{{{0, 40, 20, 220, 1},
                                                {0, 110, 15, 240, 1},
                                                {0, 350, 30, 250, 1},
                                                {0, 1200, 20, 230, 1},
                                                {0, 4000, 30, 240, 1},
                                                {0, 12000, 20, 250, 1}}};
    std::array<bool, kFitBands> all;
    all.fill(true);
    const GridCurve response = ChannelResponse(channel, bands, all, 0);
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0, 0.5);
    GridCurve measured{};
    for (size_t i = 0; i < kGridCount; ++i)
        measured[i] = 80 - response[i] + noise(random);
    return measured;
}

void FitSixBands(benchmark::State& state)
{
    CEQ channel;
    channel.Build(false, 8);
    FitProblem problem;
    problem.measured = SyntheticMeasurement(channel);
    problem.channel = &channel;
    FitOptions options; // the whole grid, all six bands, +3 dB at most
    int evaluations = 0;
    for (auto _ : state) {
        const FitResult result = FitBands(problem, options);
        evaluations = result.evaluations;
        benchmark::DoNotOptimize(result.after.rms);
    }
    state.counters["band_responses"] = evaluations;
}
BENCHMARK(FitSixBands)->Unit(benchmark::kMillisecond);

void SmoothLongMeasurement(benchmark::State& state)
{
    Measurement m;
    for (int k = 1; k <= 100000; ++k) {
        m.freqs.push_back(k * 0.2);
        m.levels.push_back(80 + std::sin(k * 0.01));
    }
    for (auto _ : state) {
        const GridMeasurement grid = MeasurementOnGrid(m, Smoothing::sixth);
        benchmark::DoNotOptimize(grid.levels.data());
    }
}
BENCHMARK(SmoothLongMeasurement)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
