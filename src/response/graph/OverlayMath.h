#pragma once
#include "response/PlotRect.h"
#include "response/ResponseGrid.h"

#include <array>
#include <vector>

// The arithmetic of the measurement overlay on the response graph, apart from the widget.
namespace graph {

// The points of one pixel column of the plot: the level of the first and last point in it
// (to join the neighbouring columns) and the lowest and highest (the column's vertical line).
struct ColumnSpan
{
    int x = 0; // from the plot's left edge
    double first = 0;
    double last = 0;
    double low = 0;
    double high = 0;
};

// A measured curve reduced to at most one span per pixel column of a plot `plotWidth` wide:
// what the screen can show of any number of points. Points outside 20 Hz to 20 kHz are left
// out. `freqs` increase.
std::vector<ColumnSpan> DecimateToColumns(const std::vector<double>& freqs,
                                          const std::vector<double>& levels, int plotWidth);

// The level in dB SPL at the top of the measurement's own axis: the axis spans the graph's
// 60 dB, its top a multiple of 10 dB at least 10 dB above the highest level, so that cuts and
// boosts of the channel both stay in view.
int SplAxisTop(const std::array<double, kGridCount>& levels);
// y in the plot of a level on that axis.
inline int SplToY(double spl, int axisTop, const PlotRect& plot)
{
    return plot.top + DbToY(spl - (axisTop - 20), plot.Height());
}

// The mean of `curve` minus `reference` over the grid points within the range: what the
// target is moved by to lie on the measurement (the target is matched in shape, not level).
double MeanOffset(const std::array<double, kGridCount>& curve,
                  const std::array<double, kGridCount>& reference, double lowHz, double highHz);

} // namespace graph
