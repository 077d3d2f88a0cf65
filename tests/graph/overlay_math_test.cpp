#include "response/graph/OverlayMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using graph::ColumnSpan;

// Each column keeps the first, last, lowest and highest level of its points; points outside
// 20 Hz to 20 kHz are left out; an empty column is no span at all.
TEST(MeasurementColumns, KeepTheExtremesOfEachPixelColumn)
{
    // A plot 600 wide: a decade is 200 pixels; 20 Hz is x 0, 200 Hz x 200.
    const std::vector<double> freqs{10, 19.9, 20, 20.01, 20.02, 200, 200.1, 20000, 20001};
    const std::vector<double> levels{99, 99, 80, 70, 75, 60, 65, 50, 99};
    const std::vector<ColumnSpan> columns = graph::DecimateToColumns(freqs, levels, 600);
    ASSERT_EQ(columns.size(), 3u);
    struct Expected
    {
        int x;
        double first, last, low, high;
    };
    const Expected expected[] = {{0, 80, 75, 70, 80}, {200, 60, 65, 60, 65}, {599, 50, 50, 50, 50}};
    for (size_t k = 0; k < columns.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(columns[k].x, expected[k].x);
        EXPECT_EQ(columns[k].first, expected[k].first);
        EXPECT_EQ(columns[k].last, expected[k].last);
        EXPECT_EQ(columns[k].low, expected[k].low);
        EXPECT_EQ(columns[k].high, expected[k].high);
    }
    EXPECT_TRUE(graph::DecimateToColumns(freqs, levels, 0).empty());
}

// A 100 000-point sweep becomes one span per column at most, columns in order, and the
// extremes of the whole measurement survive (a narrow notch is not averaged away).
TEST(MeasurementColumns, AHundredThousandPointsFitThePlotWidth)
{
    constexpr size_t kPoints = 100000;
    std::vector<double> freqs(kPoints), levels(kPoints);
    for (size_t k = 0; k < kPoints; ++k) {
        freqs[k] = 20.0 * std::pow(1000.0, static_cast<double>(k) / (kPoints - 1));
        levels[k] = 80 + 5 * std::sin(static_cast<double>(k) / 300.0);
    }
    levels[54321] = 30; // one point deep notch
    const std::vector<ColumnSpan> columns = graph::DecimateToColumns(freqs, levels, 900);
    ASSERT_LE(columns.size(), 900u);
    ASSERT_GE(columns.size(), 890u);
    double lowest = 1e9;
    for (size_t k = 1; k < columns.size(); ++k)
        EXPECT_LT(columns[k - 1].x, columns[k].x);
    for (const ColumnSpan& column : columns)
        lowest = std::min(lowest, column.low);
    EXPECT_EQ(lowest, 30);

    // Every point in the column its own frequency gives, at widths a decade divides and not.
    for (int width : {600, 900, 1000, 1001}) {
        SCOPED_TRACE(width);
        const std::vector<ColumnSpan> spans = graph::DecimateToColumns(freqs, levels, width);
        size_t column = 0;
        for (size_t k = 0; k < kPoints; ++k) {
            const int x = std::min(FreqToX(freqs[k], width), width - 1);
            while (column < spans.size() && spans[column].x < x)
                ++column;
            ASSERT_LT(column, spans.size()) << k;
            ASSERT_EQ(spans[column].x, x) << k;
            ASSERT_GE(levels[k], spans[column].low) << k;
            ASSERT_LE(levels[k], spans[column].high) << k;
        }
    }
}

TEST(MeasurementAxis, TopIsTheNextTenAboveTheHighestLevelPlusTen)
{
    struct Case
    {
        double highest;
        int top;
    };
    for (const Case c : {Case{84.2, 100}, Case{90, 100}, Case{-3, 10}, Case{0.5, 20}}) {
        std::array<double, kGridCount> levels;
        levels.fill(c.highest - 20);
        levels[100] = c.highest;
        levels[7] = -INFINITY;
        EXPECT_EQ(graph::SplAxisTop(levels), c.top) << c.highest;
    }
    const PlotRect plot{35, 10, 635, 310};
    EXPECT_EQ(graph::SplToY(100, 100, plot), 10);
    EXPECT_EQ(graph::SplToY(40, 100, plot), 310);
    EXPECT_EQ(graph::SplToY(80, 100, plot), 10 + DbToY(0, 300));
}

TEST(MeasurementAxis, MeanOffsetTakesOnlyTheRange)
{
    std::array<double, kGridCount> curve{}, reference{};
    for (size_t i = 0; i < kGridCount; ++i)
        curve[i] = kGridFreqs[i] < 100 ? 90 : 80;
    EXPECT_DOUBLE_EQ(graph::MeanOffset(curve, reference, 200, 20000), 80);
    EXPECT_DOUBLE_EQ(graph::MeanOffset(curve, reference, 20, 99), 90);
    EXPECT_EQ(graph::MeanOffset(curve, reference, 30000, 40000), 0);
}

} // namespace
