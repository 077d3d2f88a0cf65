/*
 * Exercises the response graph widget directly on a document model, sized 645 x 330 so that the
 * plot lies at fixed pixels. SetUp attaches the document, lays out the plot and installs an owner
 * callback that records each notified index. The mouse helpers send Qt events, and `held` carries
 * the button state from a press through the moves to the release. The tests cover the overview
 * ignoring the mouse, equaliser and crossover drags with their limits, the timer that passes drag
 * changes to the owner, and rendering.
 */
#include "model/Audio_Data.h"
#include "response/Filter.h"
#include "response/graph/FStatic.h"
#include "response/graph/GraphScreenshots.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A graph of 645 x 330 pixels: plot area (35, 10)-(635, 310), W 600, H 300.
class GraphTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The size is set before SetupPlot; the expected plot (35, 10)-(635, 310) follows from 645
        // x 330.
        graph.resize(645, 330);
        graph.AttachDocument(&doc);
        graph.SetupPlot();
        // Each index the graph reports to its owner is appended to `notified`.
        graph.SetOwner([this](int index) { notified.push_back(index); });
    }

    void Send(QEvent::Type type, PlotPoint p, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        const QPointF local(p.x, p.y);
        QMouseEvent event(type, local, graph.mapToGlobal(local), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&graph, &event);
    }
    // Moves carry the current `held`, so a move after Press is seen as a drag.
    void Move(PlotPoint p) { Send(QEvent::MouseMove, p, Qt::NoButton, held); }
    void Press(PlotPoint p)
    {
        held = Qt::LeftButton;
        Send(QEvent::MouseButtonPress, p, Qt::LeftButton, held);
    }
    void Release(PlotPoint p)
    {
        held = Qt::NoButton;
        Send(QEvent::MouseButtonRelease, p, Qt::LeftButton, held);
    }
    // Two moves onto the handle: the first may only let go of the section hot before.
    void Drag(PlotPoint from, PlotPoint to)
    {
        Move(from);
        Move(from);
        Press(from);
        Move(to);
        Release(to);
    }

    QImage Rendered()
    {
        // The image matches the widget's size, so the plot's pixel coordinates can be used on it
        // directly.
        QImage image(graph.size(), QImage::Format_RGB32);
        QPainter painter(&image);
        graph.Render(painter);
        return image;
    }

    CAudio_Data doc;
    CFStatic graph;
    std::vector<int> notified;
    Qt::MouseButtons held = Qt::NoButton;
};

TEST_F(GraphTest, SetupPlacesEveryChannelAndStartsTheTimer)
{
    // The per-channel plot width and height show that SetupPlot reached the document's channels,
    // and the notify timer runs every 300 ms.
    EXPECT_EQ(graph.Plot(), (PlotRect{35, 10, 635, 310}));
    EXPECT_EQ(doc.Output(7).PlotWidth(), 600);
    EXPECT_EQ(doc.Input(3).Band(5).PlotHeight(), 300);
    EXPECT_TRUE(graph.NotifyTimer().isActive());
    EXPECT_EQ(graph.NotifyTimer().interval(), 300);
}

TEST_F(GraphTest, OverviewIgnoresTheMouse)
{
    const PlotPoint centre = doc.Output(0).Band(0).Handle().Center();
    Move(centre);
    Press(centre);
    Move({centre.x + 50, centre.y - 40});
    Release({centre.x + 50, centre.y - 40});
    EXPECT_EQ(graph.Hot(), nullptr);
    EXPECT_FALSE(graph.HandCursor());
    // In overview, the band keeps its 1000 Hz default after the drag.
    EXPECT_EQ(doc.Output(0).Band(0).Freq(), 1000);
    EXPECT_EQ(graph.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(GraphTest, InputBandCentreDragMovesTheBandWithinItsLimits)
{
    graph.SetMode(CFStatic::inputEq);
    CFilter& band = doc.Input(0).Band(0);
    // The mark is cleared so that Changed() == 1 after the release shows the drag set it.
    band.SetChanged(0);
    const PlotPoint centre = band.Handle().Center(); // all six bands start here; band 1 wins
    EXPECT_EQ(centre, (PlotPoint{374, 110}));
    Move(centre);
    EXPECT_EQ(graph.Hot(), &band);
    EXPECT_EQ(graph.HotIndex(), 0);
    EXPECT_TRUE(graph.HandCursor());
    EXPECT_EQ(graph.cursor().shape(), Qt::PointingHandCursor);

    Press(centre);
    // An x of 400 is 2000 Hz, and a pointer above the plot holds the gain at +15 dB.
    Move({35 + 400, -100}); // far above the plot
    EXPECT_EQ(band.Freq(), 2000);
    EXPECT_DOUBLE_EQ(band.Gain(), 15.0);
    EXPECT_TRUE(graph.LastDragChanged());
    EXPECT_TRUE(graph.NotifyPending());
    Move({35 + 400, 1000}); // far below
    EXPECT_DOUBLE_EQ(band.Gain(), -30.0);
    // The 0 dB line gives -0.5 dB, not 0: this is the half-decibel offset the graph math tests
    // pin.
    Move({35 + 400, 10 + 100}); // the 0 dB line
    EXPECT_NEAR(band.Gain(), -0.5, 1e-9);
    EXPECT_FALSE(band.Bypass());
    Release({35 + 400, 10 + 100});
    EXPECT_EQ(band.Changed(), 1);
    EXPECT_EQ(band.Drag().dragCentre, 0);
    EXPECT_EQ(band.Drag().hoverCentre, 0);
    EXPECT_NE(doc.Input(0).Band(1).Freq(), band.Freq()); // only the hot band moved
}

TEST_F(GraphTest, OwnerHearsOfChangingDragsOncePerTick)
{
    graph.SetMode(CFStatic::inputEq);
    CFilter& band = doc.Input(1).Band(0);
    // Selecting input 1 makes its bands the ones that respond to the mouse.
    graph.SelectInput(1);
    const PlotPoint centre = band.Handle().Center();
    Move(centre);
    Press(centre);
    // A press without movement changes nothing, so the tick reports nothing.
    graph.OnNotifyTimer();
    EXPECT_TRUE(notified.empty()) << "nothing changed yet";

    for (int dx : {20, 40, 60})
        Move({centre.x + dx, centre.y - dx});
    // Three moves followed by two ticks give a single notification of index 0: the first tick
    // sends it, and the second has nothing pending.
    graph.OnNotifyTimer();
    graph.OnNotifyTimer();
    EXPECT_EQ(notified, std::vector<int>{0});

    Move({centre.x + 60, centre.y - 60}); // the same place: no change
    EXPECT_FALSE(graph.LastDragChanged());
    graph.OnNotifyTimer();
    EXPECT_EQ(notified.size(), 1u);

    // With no owner, the change stays pending. The next owner receives it on the following tick,
    // and its +100 makes its notification 100.
    graph.SetOwner(nullptr);
    Move({centre.x + 80, centre.y - 20});
    graph.OnNotifyTimer();
    EXPECT_EQ(notified.size(), 1u) << "no owner, no message";
    EXPECT_TRUE(graph.NotifyPending());
    graph.SetOwner([this](int index) { notified.push_back(index + 100); });
    graph.OnNotifyTimer();
    EXPECT_EQ(notified.back(), 100);
    Release({centre.x + 80, centre.y - 20});
}

TEST_F(GraphTest, OutputBandwidthDragOnlyOnPeakingBands)
{
    graph.SetMode(CFStatic::outputEq);
    CFilter& peak = doc.Output(0).Band(0);
    peak.ApplyPackedBand(360, 1000, 100, 0, CFilter::peaking);
    Move(peak.Handle().Center());
    ASSERT_EQ(graph.Hot(), &peak);
    // The band's centre is hovered first to make it hot; only then is its upper bandwidth handle
    // picked.
    const PlotPoint upper = peak.BwHigh().Center();
    Move(upper);
    EXPECT_EQ(peak.Drag().hoverHigh, 1);
    EXPECT_EQ(peak.Drag().hoverCentre, 0);
    Press(upper);
    // 2000 Hz is one octave above 1000, which gives code 95; past the right edge, the code is held
    // at 295.
    Move({35 + 400, upper.y});
    EXPECT_EQ(peak.BandwidthCode(), 95);
    Move({700, upper.y});
    EXPECT_EQ(peak.BandwidthCode(), 295);
    Release({700, upper.y});
    EXPECT_EQ(peak.Drag().dragHigh, 0);
    // The release leaves the pointer away from any handle, so the hand cursor goes.
    EXPECT_FALSE(graph.HandCursor());

    // A shelf has no bandwidth drag in the output view.
    CFilter& shelf = doc.Output(0).Band(4);
    shelf.ApplyPackedBand(200, 5000, 10, 1, CFilter::lowShelf);
    Move(shelf.Handle().Center());
    ASSERT_EQ(graph.Hot(), &shelf);
    // The shelf's edge handle is dragged, but its bandwidth code stays at the 10 it was given.
    const PlotPoint edge = shelf.BwLow().Center();
    Move(edge);
    Press(edge);
    Move({edge.x - 100, edge.y});
    Release({edge.x - 100, edge.y});
    EXPECT_EQ(shelf.BandwidthCode(), 10);
}

TEST_F(GraphTest, CrossoverDragsStopAtEachOtherAndGoFlatAtTheEdges)
{
    graph.SetMode(CFStatic::crossover);
    CFilter& high = doc.Output(0).HighPass();
    CFilter& low = doc.Output(0).LowPass();
    // At 20 Hz, the high-pass handle is 16 pixels wide and centred on the plot's left border, x
    // 35.
    EXPECT_EQ(high.Handle(), (PlotRect{27, 85, 43, 101}));

    // Drag moves twice before pressing. The high-pass is index 6 and the low-pass index 7.
    Drag(high.Handle().Center(), {35 + 400, 93}); // to 2 kHz
    EXPECT_EQ(high.Freq(), 2000);
    EXPECT_FALSE(high.Bypass());
    EXPECT_EQ(graph.HotIndex(), 6);

    // 200 Hz would lie below the 2000 Hz high-pass, so the low-pass stops at 2000.
    Drag(low.Handle().Center(), {35 + 200, 123}); // to 200 Hz: held at the high-pass
    EXPECT_EQ(low.Freq(), 2000);
    EXPECT_FALSE(low.Bypass());
    EXPECT_EQ(graph.HotIndex(), 7);
    EXPECT_EQ(graph.Hot(), nullptr) << "released away from its handle";

    Drag(high.Handle().Center(), {35 + 560, 93}); // past the low-pass
    EXPECT_EQ(high.Freq(), 2000);
    Drag(high.Handle().Center(), {0, 93}); // the left edge
    EXPECT_EQ(high.Freq(), 20);
    EXPECT_TRUE(high.Bypass());

    Drag(low.Handle().Center(), {640, 123}); // the right edge
    EXPECT_EQ(low.Freq(), 20000);
    EXPECT_TRUE(low.Bypass());
    // A single tick reports once, with the index of the last dragged section.
    graph.OnNotifyTimer();
    EXPECT_EQ(notified, std::vector<int>{7});
}

TEST_F(GraphTest, DrawsGridCurvesAndLeavesInputsOutForTones)
{
    CAudio_InData& input = doc.Input(0);
    input.Band(0).ApplyPackedBand(450, 1000, 200, 0, CFilter::peaking); // +15 dB
    // Shows input 0's curve, so the red peak is drawn.
    input.SetShown(1);
    const QImage plain = Rendered();
    const PlotRect plot = graph.Plot();
    EXPECT_EQ(plain.pixelColor(plot.left, plot.top + 40), QColor(255, 255, 255));
    EXPECT_EQ(plain.pixelColor(graph.GridPos()[8], plot.top + 20), QColor(149, 149, 149));
    EXPECT_EQ(plain.pixelColor(graph.GridPos()[1], plot.top + 20), QColor(50, 50, 50));
    // Curve point 136 lies on the +15 dB peak, drawn red.
    const PlotPoint peak = input.CurvePoints()[136];
    EXPECT_EQ(plain.pixelColor(peak.x, peak.y), QColor(255, 0, 0));

    // With the tone generator type, input curves are left out, so that point is no longer red.
    doc.SetGenType(CAudio_Data::kGenTypeTone);
    const QImage tone = Rendered();
    EXPECT_NE(tone.pixelColor(peak.x, peak.y), QColor(255, 0, 0));
}

TEST(GraphScreenshots, EveryModeIsWritten)
{
    QTemporaryDir dir;
    // A return of 0 means success, and each mode's file must then load as an image.
    ASSERT_EQ(WriteGraphScreenshots(dir.path()), 0);
    for (const char* name : {"graph_overview.png", "graph_input_eq.png", "graph_output_eq.png",
                             "graph_crossover.png"}) {
        QImage image(dir.filePath(name));
        EXPECT_FALSE(image.isNull()) << name;
    }
    // If VRK_GRAPH_SHOTS names a directory, the screenshots are written there as well.
    if (const QByteArray out = qgetenv("VRK_GRAPH_SHOTS"); !out.isEmpty())
        WriteGraphScreenshots(QString::fromLocal8Bit(out));
}

} // namespace
