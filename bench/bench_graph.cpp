// Cost of the response graph: a full repaint of the overview with all 12 channels shown at
// 1000 x 400 pixels into an off-screen image (the 12 channel curves computed on the way), and
// one drag step of a band (its section recalculated, the plot redrawn); the same views with a
// 100 000-point measurement drawn over the channel (its pixel columns, the predicted response
// computed at every paint), and the reduction of those points to the plot's columns.
#include "WidgetBenchMain.h"
#include "model/Audio_Data.h"
#include "response/Filter.h"
#include "response/graph/FStatic.h"
#include "response/graph/GraphMath.h"
#include "response/graph/MeasurementOverlay.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cmath>

namespace {

void ActiveChannels(CAudio_Data& doc)
{
    for (int i = 0; i < doc.InputCount(); ++i) {
        for (int j = 0; j < 6; ++j)
            doc.Input(i).Band(j).ApplyPackedBand(280 + 10 * j, 50 * (j + 1) * (j + 1) + i, 60, 1,
                                                 j % 3);
        doc.Input(i).SetShown(1);
    }
    for (int i = 0; i < doc.OutputCount(); ++i) {
        CAudio_OutData& out = doc.Output(i);
        for (int j = 0; j < 6; ++j)
            out.Band(j).ApplyPackedBand(320 - 8 * j, 70 * (j + 1) * (j + 1) + i, 40, 0, j % 3);
        out.HighPass().SetSlope(3);
        out.HighPass().SetFreq(40 + 10 * i);
        out.LowPass().SetFamily(i % 3);
        out.LowPass().SetFreq(15000 - 500 * i);
        out.SetShown(1);
    }
}

// Client 1045 x 430: a plot area of 1000 x 400.
struct Fixture
{
    CAudio_Data doc;
    CFStatic graph;
    QImage image{1045, 430, QImage::Format_RGB32};

    Fixture()
    {
        ActiveChannels(doc);
        graph.resize(1045, 430);
        graph.AttachDocument(&doc);
        graph.SetupPlot();
    }
};

void OverviewRepaint(benchmark::State& state)
{
    Fixture f;
    for (auto _ : state) {
        QPainter painter(&f.image);
        f.graph.Render(painter);
    }
}
BENCHMARK(OverviewRepaint)->Unit(benchmark::kMicrosecond);

void BandDragStep(benchmark::State& state)
{
    Fixture f;
    f.graph.SetMode(CFStatic::outputEq);
    CFilter& band = f.doc.Output(0).Band(2);
    int step = 0;
    for (auto _ : state) {
        // Alternate between two places so that every step changes the band.
        const PlotPoint p{35 + 400 + (step++ % 2) * 10, 10 + 120};
        graph::DragBandCentre(band, p);
        QPainter painter(&f.image);
        f.graph.RenderPlot(painter);
    }
}
BENCHMARK(BandDragStep)->Unit(benchmark::kMicrosecond);

// 100 000 points from 10 Hz to 24 kHz with room-like ripple.
Measurement LargeMeasurement()
{
    constexpr size_t kPoints = 100000;
    Measurement m;
    m.freqs.reserve(kPoints);
    m.levels.reserve(kPoints);
    for (size_t k = 0; k < kPoints; ++k) {
        const double f = 10.0 * std::pow(2400.0, static_cast<double>(k) / (kPoints - 1));
        m.freqs.push_back(f);
        m.levels.push_back(85 + 6 * std::sin(40 * std::log(f)) + 2 * std::sin(0.37 * k));
    }
    return m;
}

struct MeasuredFixture : Fixture
{
    explicit MeasuredFixture(Smoothing smoothing)
    {
        graph.SetMode(CFStatic::outputEq);
        graph.Measurements().Set(false, 0, LargeMeasurement(), "large.txt");
        graph.Measurements().SetSmoothing(smoothing);
        QPainter painter(&image);
        graph.RenderPlot(painter); // the columns and grid form are made once, then kept
    }
};

void MeasurementRepaint(benchmark::State& state)
{
    MeasuredFixture f(static_cast<Smoothing>(state.range(0)));
    for (auto _ : state) {
        QPainter painter(&f.image);
        f.graph.Render(painter);
    }
}
BENCHMARK(MeasurementRepaint)->Arg(0)->Arg(6)->Unit(benchmark::kMicrosecond);

void MeasurementDragStep(benchmark::State& state)
{
    MeasuredFixture f(Smoothing::none);
    CFilter& band = f.doc.Output(0).Band(2);
    int step = 0;
    for (auto _ : state) {
        const PlotPoint p{35 + 400 + (step++ % 2) * 10, 10 + 120};
        graph::DragBandCentre(band, p);
        QPainter painter(&f.image);
        f.graph.RenderPlot(painter);
    }
}
BENCHMARK(MeasurementDragStep)->Unit(benchmark::kMicrosecond);

void MeasurementColumns(benchmark::State& state)
{
    const Measurement m = LargeMeasurement();
    for (auto _ : state)
        benchmark::DoNotOptimize(graph::DecimateToColumns(m.freqs, m.levels, 1000));
}
BENCHMARK(MeasurementColumns)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv);
}
