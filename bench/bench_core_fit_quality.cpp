// The fit's quality table: for synthetic measurements (known bands taken out of a flat response)
// and room-like ones (narrow modes, deep notches, slopes), the residual RMS before the fit, after
// the fit on the processor's steps, and after the continuous optimiser rounded onto the steps,
// with the ratio of the two; then the time of both on one room.
#include "../tests/support/FitCases.h"
#include "measure/ContinuousFit.h"
#include "measure/EqFit.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

namespace {

void PrintTable()
{
    std::printf("%-40s %7s %7s %7s %7s %7s %6s %7s %7s %7s\n", "case", "noise", "before", "after",
                "contin", "quant", "ratio", "boost", "evals", "c.evals");
    std::vector<fitcases::Case> cases = fitcases::SyntheticCases();
    for (const fitcases::Case& c : fitcases::RoomCases())
        cases.push_back(c);
    for (const fitcases::Case& c : cases) {
        GridCurve noise{};
        CEQ channel;
        channel.Build(false, 8);
        FitProblem problem;
        problem.measured = fitcases::Measured(c, noise);
        problem.channel = &channel;
        FitOptions options;
        options.lowHz = c.lowHz;
        options.highHz = c.highHz;
        options.maxBoostDb = c.maxBoost;
        const FitResult stepped = FitBands(problem, options);
        const ContinuousFitResult continuous = FitBandsContinuous(problem, options);
        const GridCurve bands = ChannelResponse(channel, stepped.bands, options.allowed, 0);
        const double floor = Residual(noise, problem.target, c.lowHz, c.highHz).rms;
        std::printf("%-40s %7.3f %7.3f %7.3f %7.3f %7.3f %6.3f %7.2f %7d %7d\n", c.name.c_str(),
                    floor, stepped.before.rms, stepped.after.rms, continuous.continuous.rms,
                    continuous.quantised.rms, stepped.after.rms / continuous.quantised.rms,
                    *std::max_element(bands.begin(), bands.end()), stepped.evaluations,
                    continuous.evaluations);
    }
    std::printf(
        "(dB RMS over each range; noise: the added noise's own RMS; contin: the "
        "continuous optimum, quant: it rounded onto the steps; ratio: after / quant; "
        "boost: the fitted bands' largest summed level; evals: band responses computed by the fit "
        "and by the continuous optimiser)\n\n");
}

// The room with modes, a notch and a slope over the whole range: the fit, and the yardstick.
void FitOfARoom(benchmark::State& state)
{
    GridCurve noise{};
    CEQ channel;
    channel.Build(false, 8);
    const fitcases::Case c = fitcases::RoomCases()[1];
    FitProblem problem;
    problem.measured = fitcases::Measured(c, noise);
    problem.channel = &channel;
    FitOptions options;
    options.maxBoostDb = c.maxBoost;
    const bool continuous = state.range(0) == 1;
    state.SetLabel(continuous ? "continuous optimiser" : "fit on the steps");
    for (auto _ : state) {
        const double rms = continuous ? FitBandsContinuous(problem, options).quantised.rms
                                      : FitBands(problem, options).after.rms;
        benchmark::DoNotOptimize(rms);
    }
}
BENCHMARK(FitOfARoom)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    PrintTable();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
