/*
 * Checks the layout and drag arithmetic behind the graph without any widget, on the same 600 x 300
 * plot that the widget tests use. The layout tests pin grid positions, horizontal lines, frame
 * labels and label alignment. The drag tests apply pointer positions to freshly plotted CFilter
 * bands through DragBandCentre, DragBandwidth and DragCrossover. Each checks the clamped result,
 * the Changed mark, and that the same pointer a second time reports no change.
 */
#include "response/Filter.h"
#include "response/graph/GraphMath.h"

#include <gtest/gtest.h>

namespace {

using graph::Align;

const PlotRect kPlot{35, 10, 635, 310}; // W 600, H 300

TEST(GraphLayout, PlotAreaGridAndLabels)
{
    // A 645 x 330 frame leaves margins of 35 left, 10 top, 10 right and 20 bottom.
    EXPECT_EQ(graph::PlotAreaOf({0, 0, 645, 330}), kPlot);

    // The positions fit 200 pixels per decade from 20 Hz, truncated. For example, 100 Hz is
    // log10(5) x 200 = 139.8, kept as 139, and index 18 at 400 is 2 kHz.
    const auto x = graph::GridPositions(600);
    EXPECT_EQ(x[0], 35);       // 20 Hz, on the border
    EXPECT_EQ(x[8], 139 + 35); // 100 Hz
    EXPECT_EQ(x[18], 400 + 35);
    EXPECT_EQ(x[26], 539 + 35); // 10 kHz
    int majors = 0;
    // Eight of the kGridLines lines are major, among them 3 and 26.
    for (int i = 0; i < graph::kGridLines; ++i)
        majors += graph::IsMajorGridLine(i);
    EXPECT_EQ(majors, 8);
    EXPECT_TRUE(graph::IsMajorGridLine(3));
    EXPECT_TRUE(graph::IsMajorGridLine(26));
    EXPECT_FALSE(graph::IsMajorGridLine(4));

    const PlotRect tall{35, 10, 1035, 410};
    EXPECT_EQ(graph::HorizontalLineY(tall, 1), 10 + 33); // 400 / 12 = 33.3
    EXPECT_EQ(graph::HorizontalLineY(tall, 5), 10 + 166);
    // Twelve steps span the height, so the last line lies on the bottom edge.
    EXPECT_EQ(graph::HorizontalLineY(tall, 12), 410);
    EXPECT_FALSE(graph::IsMajorHorizontalLine(1));
    EXPECT_TRUE(graph::IsMajorHorizontalLine(4)); // 0 dB

    const auto labels = graph::FrameLabels({0, 0, 645, 330}, kPlot);
    auto at = [&](const std::string& text) {
        for (const auto& l : labels)
            if (l.text == text) return l.topLeft;
        return PlotPoint{-1, -1};
    };
    EXPECT_EQ(at("+20"), (PlotPoint{6, 5}));
    EXPECT_EQ(at("0dB"), (PlotPoint{6, 25 * 4 + 3}));
    EXPECT_EQ(at("-40"), (PlotPoint{6, 300}));
    EXPECT_EQ(at("20"), (PlotPoint{30, 310}));
    EXPECT_EQ(at("1K"), (PlotPoint{400 - 55, 310}));
    EXPECT_EQ(at("20K"), (PlotPoint{615, 310}));
    EXPECT_EQ(labels.size(), 17u);
}

TEST(GraphLayout, HandleLabelAlignment)
{
    // The alignment flips at the ends so that a label near an edge stays inside the plot.
    EXPECT_EQ(graph::HighPassLabelAlign(20), Align::right);
    EXPECT_EQ(graph::HighPassLabelAlign(1000), Align::centre);
    EXPECT_EQ(graph::HighPassLabelAlign(20000), Align::left);
    EXPECT_EQ(graph::LowPassLabelAlign(20000), Align::left);
    EXPECT_EQ(graph::LowPassLabelAlign(1000), Align::centre);
    EXPECT_EQ(graph::LowPassLabelAlign(20), Align::right);

    CFilter band;
    band.SetPlotRect(kPlot);
    EXPECT_EQ(graph::BandLabelAlign(band, kPlot), Align::centre);
    band.SetFreq(20);
    EXPECT_EQ(graph::BandLabelAlign(band, kPlot), Align::right);
}

// The bandwidth, gain and frequency are set in this order, and the mark is cleared last so each
// test starts unmarked.
CFilter PlottedBand(int freq, int gainStep, int bwStep)
{
    CFilter band;
    band.SetPlotRect(kPlot);
    band.SetBandwidthStep(bwStep);
    band.SetGainStep(gainStep);
    band.SetFreq(freq);
    band.SetChanged(0);
    return band;
}

TEST(GraphDrag, BandCentreLimitsAndHalfDecibelOffset)
{
    struct Case
    {
        const char* what;
        PlotPoint pointer;
        int freq;
        double gain;
    };
    // An x of 339 is about 990 Hz. A y of 10 + 70 is 30 pixels above the 0 dB line, which is 6 dB
    // at 0.2 dB per pixel, and +6.5 with the offset.
    const Case cases[] = {
        {"0 dB line gives -0.5", {35 + 339, 10 + 100}, 990, -0.5},
        {"+6 dB line gives +6.5", {35 + 400, 10 + 70}, 2000, 6.5},
        {"above the top stops at H/11, held to +15", {35 + 400, -50}, 2000, 15.0},
        {"below the bottom stops at 5H/6", {35 + 400, 900}, 2000, -30.0},
        {"left of the plot is 20 Hz", {0, 10 + 70}, 20, 6.5},
        {"right of the plot is 20 kHz", {900, 10 + 70}, 20000, 6.5},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh 1000 Hz band, so every pointer is a change.
        CFilter band = PlottedBand(1000, 300, 10);
        EXPECT_TRUE(graph::DragBandCentre(band, c.pointer)) << c.what;
        EXPECT_EQ(band.Freq(), c.freq) << c.what;
        EXPECT_NEAR(band.Gain(), c.gain, 1e-9) << c.what;
        EXPECT_EQ(band.GainCode(), CFilter::GainCodeOf(c.gain)) << c.what;
        EXPECT_FALSE(band.Bypass()) << c.what;
        EXPECT_EQ(band.Changed(), 1) << c.what;
        // The same pointer again changes nothing.
        band.SetChanged(0);
        EXPECT_FALSE(graph::DragBandCentre(band, c.pointer)) << c.what;
        EXPECT_EQ(band.Changed(), 0) << c.what;
    }

    // A gain-only change is a change too (and raises the mark).
    CFilter band = PlottedBand(2000, 360, 10);
    EXPECT_TRUE(graph::DragBandCentre(band, {35 + 400, 10 + 50}));
    EXPECT_EQ(band.Freq(), 2000);
    EXPECT_EQ(band.Changed(), 1);

    // The grab offset keeps the handle where it was taken.
    CFilter grabbed = PlottedBand(1000, 300, 10);
    // The grab offset is taken off the pointer, so (440, 77) lands on (435, 80), the +6 dB case at
    // 2000 Hz.
    grabbed.Drag().grab = {5, -3};
    graph::DragBandCentre(grabbed, {35 + 400 + 5, 10 + 70 - 3});
    EXPECT_EQ(grabbed.Freq(), 2000);
    EXPECT_NEAR(grabbed.Gain(), 6.5, 1e-9);
}

TEST(GraphDrag, BandwidthHeldBetween005And3Octaves)
{
    struct Case
    {
        int pointerX;
        bool upper;
        int code;
    };
    // The cases fit code = 100 x (octaves - 0.05): 0.05 octave gives 0, one octave 95, 1.01
    // octaves 96, and three octaves 295.
    const Case cases[] = {
        {35 + 400, true, 95},  // 2000 Hz: one octave above 1000
        {35 + 279, false, 96}, // 496 Hz: 1.01 octaves below
        {35 + 600, true, 295}, // 20 kHz: more than 3 octaves
        {0, false, 295},       // 20 Hz
        {35 + 339, true, 0},   // 993 Hz: closer than 0.05 octave
        {35 + 339, false, 0},
    };
    for (const auto& c : cases) {
        // Starting at bandwidth step 50 makes every case a change.
        CFilter band = PlottedBand(1000, 360, 50);
        EXPECT_TRUE(graph::DragBandwidth(band, c.pointerX, c.upper)) << c.pointerX;
        EXPECT_EQ(band.BandwidthCode(), c.code) << c.pointerX;
        EXPECT_EQ(band.Changed(), 1);
        EXPECT_FALSE(graph::DragBandwidth(band, c.pointerX, c.upper)) << "no change twice";
    }
}

TEST(GraphDrag, CrossoverLimitsAndEdges)
{
    // Builds a section as equaliser band 0 on the plot at `freq`, with no Changed mark.
    auto section = [](int type, int freq) {
        CFilter f;
        f.SetType(type);
        f.SetEqBand(0);
        f.SetPlotRect(kPlot);
        f.SetFreq(freq);
        f.SetChanged(0);
        return f;
    };
    CFilter high = section(CFilter::highPass, 1000);
    ASSERT_FALSE(high.Bypass());
    // The third argument is the other section's frequency, which bounds the drag. The plot's left
    // border gives 20 Hz, which bypasses the section and flattens its response.
    EXPECT_TRUE(graph::DragCrossover(high, {35, 50}, 20000)); // x 0: the left edge
    EXPECT_EQ(high.Freq(), 20);
    EXPECT_TRUE(high.Bypass());
    for (double v : high.ResponseDb())
        EXPECT_EQ(v, 0.0);
    EXPECT_EQ(high.Handle().left, 27);
    high.SetChanged(0);
    EXPECT_FALSE(graph::DragCrossover(high, {30, 50}, 20000)); // still at the edge
    EXPECT_EQ(high.Changed(), 0);

    // 9.9 kHz is past the 5000 Hz bound, so the high-pass is held at 5000.
    EXPECT_TRUE(graph::DragCrossover(high, {35 + 539, 50}, 5000)); // 9.9 kHz, past the low-pass
    EXPECT_EQ(high.Freq(), 5000);
    EXPECT_FALSE(high.Bypass());
    EXPECT_LT(high.ResponseDb()[100], -20.0);
    EXPECT_FALSE(graph::DragCrossover(high, {35 + 560, 50}, 5000)); // held at the limit

    CFilter low = section(CFilter::lowPass, 5000);
    // 200 Hz is below the 1000 Hz bound, so the low-pass stops at 1000; a further pull left then
    // changes nothing.
    EXPECT_TRUE(graph::DragCrossover(low, {35 + 200, 50}, 1000)); // 200 Hz, below the high-pass
    EXPECT_EQ(low.Freq(), 1000);
    EXPECT_FALSE(low.Bypass());
    EXPECT_FALSE(graph::DragCrossover(low, {35 + 100, 50}, 1000));
    EXPECT_TRUE(graph::DragCrossover(low, {35 + 400, 50}, 1000));
    EXPECT_EQ(low.Freq(), 2000);
    EXPECT_LT(low.ResponseDb()[220], -10.0);
    // Past the right edge, the low-pass goes to 20000 Hz, is bypassed and is drawn flat.
    EXPECT_TRUE(graph::DragCrossover(low, {900, 50}, 1000)); // the right edge: flat
    EXPECT_EQ(low.Freq(), 20000);
    EXPECT_TRUE(low.Bypass());
    for (double v : low.ResponseDb())
        EXPECT_EQ(v, 0.0);
    EXPECT_EQ(low.Changed(), 1);
    EXPECT_FALSE(graph::DragCrossover(low, {900, 50}, 1000));
}

} // namespace
