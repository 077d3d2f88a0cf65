/*
 * Renders the response graph offscreen from a document held in memory with fixed demonstration
 * settings. One unparented CFStatic is drawn through Render in each of its four modes and saved as
 * one PNG per mode. SetupPlot follows resize and AttachDocument because it lays out the plot from
 * the control's size.
 */
#include "response/graph/GraphScreenshots.h"

#include "model/Audio_Data.h"
#include "platform/ImageFile.h"
#include "response/Filter.h"
#include "response/graph/FStatic.h"

#include <QDir>
#include <QImage>
#include <QPainter>

namespace {

// Settings an installer might have: a few bands, shelves and a crossover pair per output.
void DemoSettings(CAudio_Data& doc)
{
    CAudio_InData& a = doc.Input(0);
    a.Band(0).ApplyPackedBand(360, 100, 60, 0, CFilter::peaking);
    a.Band(1).ApplyPackedBand(220, 2000, 95, 0, CFilter::peaking);
    a.Band(2).ApplyPackedBand(350, 8000, 0, 1, CFilter::highShelf);
    // Marking channels shown puts their curves on the overview.
    a.SetShown(1);
    CAudio_InData& b = doc.Input(1);
    b.Band(0).ApplyPackedBand(250, 60, 0, 0, CFilter::lowShelf);
    b.SetGain(360);
    b.SetShown(1);

    CAudio_OutData& one = doc.Output(0);
    one.HighPass().SetFamily(CFilter::linkwitzRiley);
    one.HighPass().SetSlope(2);
    one.HighPass().SetFreq(80);
    one.LowPass().SetSlope(0);
    one.LowPass().SetFreq(12000);
    one.Band(0).ApplyPackedBand(340, 400, 150, 0, CFilter::peaking);
    one.Band(3).ApplyPackedBand(260, 3150, 40, 0, CFilter::peaking);
    one.SetOverlay(0, 1);
    one.SetShown(1);
    CAudio_OutData& two = doc.Output(1);
    two.HighPass().SetFamily(CFilter::bessel);
    two.HighPass().SetSlope(3);
    two.HighPass().SetFreq(1500);
    two.SetShown(1);
}

} // namespace

int WriteGraphScreenshots(const QString& dir)
{
    QDir().mkpath(dir);
    CAudio_Data doc;
    DemoSettings(doc);
    CFStatic graph;
    // A fixed size keeps the saved images the same dimensions on every run.
    graph.resize(800, 330);
    graph.AttachDocument(&doc);
    graph.SetupPlot();

    struct Shot
    {
        int mode;
        const char* file;
    };
    const Shot shots[] = {{CFStatic::overview, "graph_overview.png"},
                          {CFStatic::inputEq, "graph_input_eq.png"},
                          {CFStatic::outputEq, "graph_output_eq.png"},
                          {CFStatic::crossover, "graph_crossover.png"}};
    int failures = 0;
    for (const Shot& shot : shots) {
        graph.SetMode(shot.mode);
        // The pointer over a section, so the views show their hot handles.
        if (shot.mode == CFStatic::inputEq) {
            const PlotPoint c = doc.Input(0).Band(1).Handle().Center();
            graph.MouseMove(c);
        } else if (shot.mode == CFStatic::outputEq) {
            graph.MouseMove(doc.Output(0).Band(0).Handle().Center());
        }
        // The image is exactly the control's size with no alpha channel, so Render's frame and
        // plot cover all of it.
        QImage image(graph.size(), QImage::Format_RGB32);
        QPainter painter(&image);
        graph.Render(painter);
        // The painter is ended before saving so that all drawing has reached the image.
        painter.end();
        // A file that cannot be saved adds one to the result, so 0 means all four were written.
        if (!SavePngWhole(image, QDir(dir).filePath(shot.file))) ++failures;
    }
    return failures;
}
