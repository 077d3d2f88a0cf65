/*
 * Checks the fixed table of plot frequencies and the functions that map levels in dB and
 * frequencies in Hz to pixel positions on a plot and back, including their rounding, truncation
 * and clamping at the plot's edges.
 */
#include "response/ResponseGrid.h"

#include <gtest/gtest.h>

namespace {

TEST(Grid, FrequenciesAsListed)
{
    EXPECT_EQ(kGridFreqs.size(), 241u);
    EXPECT_EQ(kGridFreqs[0], 19.7);
    EXPECT_EQ(kGridFreqs[12], 27.8);
    EXPECT_EQ(kGridFreqs[76], 179.0);
    EXPECT_EQ(kGridFreqs[136], 1000.0);
    EXPECT_EQ(kGridFreqs[140], 1123.0);
    EXPECT_EQ(kGridFreqs[240], 20000.0);
    for (size_t i = 1; i < kGridFreqs.size(); ++i)
        EXPECT_GT(kGridFreqs[i], kGridFreqs[i - 1]) << i;
    double sum = 0;
    for (double f : kGridFreqs)
        sum += f;
    EXPECT_NEAR(sum, 707295.5, 1e-6); // sum of the listed values
}

TEST(Grid, PlotMapping)
{
    struct IntCase
    {
        const char* what;
        int got, expected;
    };
    // DbToY spans +20 dB at the top to -40 dB at the bottom, so a 300-pixel plot gives 5 pixels
    // per dB and +6 dB lands at (20 - 6) * 5 = 70. FreqToX is logarithmic over 20 Hz to 20 kHz, so
    // 1000 Hz at width 600 is log10(50) / 3 * 600 = 339.8, kept as 339.
    const IntCase cases[] = {
        {"DbToY +20", DbToY(20, 300), 0},
        {"DbToY -40", DbToY(-40, 300), 300},
        {"DbToY -40 odd", DbToY(-40, 377), 377},
        {"DbToY 0", DbToY(0, 300), 100},
        {"DbToY +6", DbToY(6, 300), 70},
        {"DbToY rounds", DbToY(0, 301), 100},
        {"DbToY -inf", DbToY(-1.0 / 0.0, 300), 1000000},
        {"FreqToX 20", FreqToX(20, 600), 0},
        {"FreqToX 2000", FreqToX(2000, 600), 400},
        {"FreqToX 20000", FreqToX(20000, 1000), 999},
        {"FreqToX 1000", FreqToX(1000, 600), 339},
        {"FreqToX truncates toward zero", FreqToX(19.7, 600), -1},
        {"XToFreq 0", XToFreq(0, 600), 20},
        {"XToFreq 400", XToFreq(400, 600), 2000},
        {"XToFreq 339", XToFreq(339, 600), 990},
        {"XToFreq left of plot", XToFreq(-30, 600), 20},
        {"XToFreq right of plot", XToFreq(650, 600), 20000},
        {"XToFreq no plot", XToFreq(5, 0), 20},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;

    EXPECT_DOUBLE_EQ(YToDb(100, 300), -0.5); // the 0 dB line
    EXPECT_DOUBLE_EQ(YToDb(70, 300), 6.5);
    EXPECT_DOUBLE_EQ(YToDb(0, 300), 20.5);
    EXPECT_DOUBLE_EQ(YToDb(300, 300), -40.5);
    EXPECT_DOUBLE_EQ(YToDb(7, 300), 19.1);
}

} // namespace
