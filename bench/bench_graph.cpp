// Cost of the response graph: a full repaint of the overview with all 12 channels shown at
// 1000 x 400 pixels into an off-screen image (the 12 channel curves computed on the way), and
// one drag step of a band (its section recalculated, the plot redrawn).
#include "WidgetBenchMain.h"
#include "model/Audio_Data.h"
#include "response/Filter.h"
#include "response/graph/FStatic.h"
#include "response/graph/GraphMath.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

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

} // namespace

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv);
}
