// Cost of the response computation: one section's Recalc per section type, and the curve of a
// full output set (eight active sections) with and without recalculating the sections.
#include "response/EQ.h"
#include "response/Filter.h"

#include <benchmark/benchmark.h>

namespace {

const PlotRect kPlot{35, 10, 1035, 410};

struct SectionSetup
{
    int type, family, slope, freq, gainStep;
};

// Arguments index this table.
const SectionSetup kSetups[] = {
    {CFilter::peaking, 2, 0, 1000, 360},   {CFilter::lowShelf, 2, 1, 120, 380},
    {CFilter::highShelf, 2, 0, 6000, 250}, {CFilter::highPass, 0, 3, 80, 300},
    {CFilter::highPass, 1, 3, 80, 300},    {CFilter::highPass, 2, 1, 80, 300},
    {CFilter::lowPass, 0, 3, 5000, 300},   {CFilter::lowPass, 1, 3, 5000, 300},
    {CFilter::lowPass, 2, 1, 5000, 300},
};
const char* const kSetupNames[] = {"peaking",         "low_shelf_12dB",   "high_shelf_6dB",
                                   "high_pass_LR_48", "high_pass_Bes_48", "high_pass_BW_18",
                                   "low_pass_LR_48",  "low_pass_Bes_48",  "low_pass_BW_18"};

void Recalc(benchmark::State& state)
{
    const SectionSetup& s = kSetups[state.range(0)];
    CFilter f;
    f.SetType(s.type);
    f.SetFamily(s.family);
    f.SetSlope(s.slope);
    f.SetBandwidthStep(50);
    f.SetGainStep(s.gainStep);
    f.SetFreq(s.freq);
    f.SetPlotRect(kPlot);
    state.SetLabel(kSetupNames[state.range(0)]);
    for (auto _ : state) {
        f.Recalc();
        benchmark::DoNotOptimize(f.ResponseDb().data());
    }
}
BENCHMARK(Recalc)->DenseRange(0, 8);

CEQ ActiveOutputSet()
{
    CEQ eq;
    eq.Build(false, 8);
    eq.SetPlotRect(kPlot);
    for (int i = 0; i < 6; ++i)
        eq[i].ApplyPackedBand(310 + 20 * i, 60 * (i + 1) * (i + 1), 30, 1, i % 3);
    eq.HighPass().SetSlope(3);
    eq.HighPass().SetFreq(40);
    eq.LowPass().SetSlope(3);
    eq.LowPass().SetFreq(16000);
    return eq;
}

void SumCurve(benchmark::State& state)
{
    CEQ eq = ActiveOutputSet();
    for (auto _ : state) {
        eq.SumCurve();
        benchmark::DoNotOptimize(eq.Curve().data());
    }
}
BENCHMARK(SumCurve);

// What a recall costs one output channel: every section recalculated, then the sum.
void RecalcAndSumOutputSet(benchmark::State& state)
{
    CEQ eq = ActiveOutputSet();
    for (auto _ : state) {
        for (int i = 0; i < eq.Count(); ++i)
            eq[i].Recalc();
        eq.SumCurve();
        benchmark::DoNotOptimize(eq.Curve().data());
    }
}
BENCHMARK(RecalcAndSumOutputSet);

} // namespace

BENCHMARK_MAIN();
