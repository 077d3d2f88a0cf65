#pragma once
#include "response/PlotRect.h"

#include <array>
#include <string>
#include <vector>

class CFilter;

// The drawing and dragging arithmetic of the response graph, apart from any widget so that
// it can be tested and measured on its own.
namespace graph {

inline constexpr int kGridLines = 27;

// The plot area inside the control's client area.
PlotRect PlotAreaOf(const PlotRect& client);

// x of the 27 vertical grid lines (20 Hz to 10 kHz) in a plot of the given width.
std::array<int, kGridLines> GridPositions(int plotWidth);
// 50, 100, 200, 500, 1000, 2000, 5000 and 10000 Hz are major lines.
bool IsMajorGridLine(int index);
// y of horizontal line j (1 to 12): every 5 dB, major every 10 dB.
int HorizontalLineY(const PlotRect& plot, int j);
inline bool IsMajorHorizontalLine(int j)
{
    return j % 2 == 0;
}

struct AxisLabel
{
    std::string text;
    PlotPoint topLeft;
};
// The decibel labels down the left edge and the frequency labels under the plot.
std::vector<AxisLabel> FrameLabels(const PlotRect& client, const PlotRect& plot);

enum class Align { left, centre, right };
// Where the band number sits inside a band's handle.
Align BandLabelAlign(const CFilter& band, const PlotRect& plot);
// Where "H" and "L" sit inside the crossover handles.
Align HighPassLabelAlign(int freq);
Align LowPassLabelAlign(int freq);

// Drag steps: each moves the section after the pointer and returns whether a parameter
// changed. The grab offset is the section's drag state.
bool DragBandCentre(CFilter& band, PlotPoint pointer);
bool DragBandwidth(CFilter& band, int pointerX, bool upperHandle);
// `limit` is the other crossover section's frequency.
bool DragCrossover(CFilter& section, PlotPoint pointer, int limit);

} // namespace graph
