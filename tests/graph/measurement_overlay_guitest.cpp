#include "measure/Measurement.h"
#include "model/Audio_Data.h"
#include "model/DataDefine.h"
#include "response/Filter.h"
#include "response/graph/FStatic.h"
#include "response/graph/GraphMath.h"
#include "response/graph/MeasurementOverlay.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// A room-like measurement from 10 Hz to 24 kHz (beyond the graph at both ends).
Measurement RoomMeasurement(size_t points)
{
    Measurement m;
    for (size_t k = 0; k < points; ++k) {
        const double f = 10.0 * std::pow(2400.0, static_cast<double>(k) / (points - 1));
        m.freqs.push_back(f);
        m.levels.push_back(85 + 6 * std::sin(3 * std::log(f)) - (f < 60 ? 10 : 0));
    }
    return m;
}

// The output equaliser view of CH2 on a graph of 645 x 330 (plot (35, 10)-(635, 310)), the
// channel with two bands, a crossover and a gain.
class OverlayTest : public ::testing::Test
{
protected:
    static constexpr int kChannel = 1;

    void SetUp() override
    {
        graph.resize(645, 330);
        graph.AttachDocument(&doc);
        graph.SetupPlot();
        graph.SelectOutput(kChannel);
        graph.SetMode(CFStatic::outputEq);
        CAudio_OutData& out = Record();
        out.Band(0).SetType(CFilter::lowShelf);
        out.Band(0).SetFreq(120);
        out.Band(0).SetGainStep(260);
        out.Band(2).SetFreq(900);
        out.Band(2).SetBandwidthStep(60);
        out.Band(2).SetGainStep(350);
        out.HighPass().SetFreq(60);
        out.LowPass().SetFreq(12000);
        out.SetGain(370);
    }
    CAudio_OutData& Record() { return doc.Output(kChannel); }
    CMeasurementOverlay& Overlay() { return graph.Measurements(); }
    QImage Rendered()
    {
        QImage image(graph.size(), QImage::Format_RGB32);
        QPainter painter(&image);
        graph.Render(painter);
        return image;
    }
    // The measurement on the grid plus every section's response and the gain, summed here.
    GridCurve Expected(const Measurement& m, Smoothing smoothing)
    {
        GridCurve expected = MeasurementOnGrid(m, smoothing).levels;
        for (size_t i = 0; i < kGridCount; ++i) {
            expected[i] += GainDb(Record().Gain());
            for (int s = 0; s < Record().Eq().Count(); ++s)
                expected[i] += Record().Eq().Section(s).ResponseDb()[i];
        }
        return expected;
    }

    CAudio_Data doc;
    CFStatic graph;
};

TEST_F(OverlayTest, PredictedIsTheMeasurementPlusTheChannelAtEveryGridPointAndFollowsADrag)
{
    const Measurement m = RoomMeasurement(3000);
    Overlay().Set(false, kChannel, m, "room.txt");
    EXPECT_FALSE(Overlay().Has(false, 0)) << "one channel's measurement only";
    for (Smoothing smoothing : {Smoothing::none, Smoothing::third, Smoothing::twelfth}) {
        SCOPED_TRACE(static_cast<int>(smoothing));
        Overlay().SetSmoothing(smoothing);
        const auto predicted = Overlay().Predicted(false, kChannel, Record());
        ASSERT_TRUE(predicted.has_value());
        const GridCurve expected = Expected(m, smoothing);
        for (size_t i = 0; i < kGridCount; ++i)
            ASSERT_NEAR((*predicted)[i], expected[i], 1e-9) << kGridFreqs[i] << " Hz";
    }

    // A drag step of band 3 changes the section; the prediction follows without anything else.
    Overlay().SetSmoothing(Smoothing::none);
    const GridCurve before = *Overlay().Predicted(false, kChannel, Record());
    CFilter& band = Record().Band(2);
    const PlotPoint centre = band.Handle().Center();
    band.Drag().grab = {0, 0};
    ASSERT_TRUE(graph::DragBandCentre(band, {centre.x + 60, centre.y - 30}));
    const GridCurve after = *Overlay().Predicted(false, kChannel, Record());
    const GridCurve expected = Expected(m, Smoothing::none);
    for (size_t i = 0; i < kGridCount; ++i)
        ASSERT_NEAR(after[i], expected[i], 1e-9) << kGridFreqs[i] << " Hz";
    EXPECT_NE(after, before);

    // The measurement reaches beyond the graph at both ends: said in the note.
    EXPECT_NE(Overlay().OnGrid(false, kChannel)->note.find("clipped"), std::string::npos);
}

// The predicted curve lies where its level on the measurement's axis says; the check box hides
// everything of the overlay, and another channel's view shows none of it.
TEST_F(OverlayTest, TheCurvesAreDrawnOnTheirOwnAxisAndHideWithOneSwitch)
{
    graph.SelectOutput(0);
    const QImage otherBare = Rendered();
    graph.SelectOutput(kChannel);
    const QImage bare = Rendered();
    const Measurement m = RoomMeasurement(100000);
    Overlay().Set(false, kChannel, m, "room.txt");
    const QImage shown = Rendered();
    EXPECT_FALSE(shown == bare);

    const GridCurve predicted = *Overlay().Predicted(false, kChannel, Record());
    const int axisTop = graph::SplAxisTop(MeasurementOnGrid(m).levels);
    const PlotRect& plot = graph.Plot();
    const QColor colour = Overlay().Palette().predicted;
    for (size_t i : {100u, 140u, 180u}) { // 480 Hz, 1.6 kHz, 5.3 kHz
        const int x = plot.left + FreqToX(kGridFreqs[i], plot.Width());
        const int y = graph::SplToY(predicted[i], axisTop, plot);
        EXPECT_EQ(QColor(shown.pixel(x, y)), colour) << kGridFreqs[i] << " Hz at " << x << "," << y;
    }

    Overlay().SetShown(false);
    EXPECT_TRUE(Rendered() == bare);
    Overlay().SetShown(true);
    graph.SelectOutput(0);
    EXPECT_TRUE(Rendered() == otherBare);
    graph.SelectOutput(kChannel);
    Overlay().Clear(false, kChannel);
    EXPECT_TRUE(Rendered() == bare);
}

} // namespace
