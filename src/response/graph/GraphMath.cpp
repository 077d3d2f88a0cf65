/*
 * The widget-free arithmetic of the response graph: where the plot area, grid lines and axis
 * labels go, how the handle labels align, and the three drag steps. Each drag step first subtracts
 * the section's grab offset from the pointer and the plot margins, so a handle keeps the point
 * where it was grabbed. It then converts plot x and y to frequency and gain, writes them back
 * through the CFilter setters, and returns whether a stored parameter really changed.
 */
#include "response/graph/GraphMath.h"

#include "response/Filter.h"
#include "response/ResponseGrid.h"

#include <algorithm>
#include <cmath>

namespace graph {

namespace {

// One frequency per grid line, by index; IsMajorGridLine picks indices 3, 8, 9, 12, 17, 18, 21 and
// 26, which are 50, 100, 200, 500, 1000, 2000, 5000 and 10000 Hz here.
constexpr int kGridFreqHz[kGridLines] = {20,   30,   40,   50,   60,   70,   80,   90,   100,
                                         200,  300,  400,  500,  600,  700,  800,  900,  1000,
                                         2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000};

PlotPoint Minus(PlotPoint a, PlotPoint b)
{
    return {a.x - b.x, a.y - b.y};
}

} // namespace

PlotRect PlotAreaOf(const PlotRect& client)
{
    // The right and bottom edges take fixed 10 and 20 pixel margins, and the bottom one holds the
    // frequency labels. A client area of 0,0,800,330 gives a plot ending at x 790 and y 310.
    return {client.left + kPlotLeft, client.top + kPlotTop, client.right - 10, client.bottom - 20};
}

std::array<int, kGridLines> GridPositions(int plotWidth)
{
    std::array<int, kGridLines> x{};
    for (int i = 0; i < kGridLines; ++i)
        x[static_cast<size_t>(i)] = FreqToX(kGridFreqHz[i], plotWidth) + kPlotLeft;
    return x;
}

bool IsMajorGridLine(int index)
{
    switch (index) {
    case 3:
    case 8:
    case 9:
    case 12:
    case 17:
    case 18:
    case 21:
    case 26:
        return true;
    default:
        return false;
    }
}

int HorizontalLineY(const PlotRect& plot, int j)
{
    return plot.top + static_cast<int>(plot.Height() / 12.0 * j);
}

std::vector<AxisLabel> FrameLabels(const PlotRect& client, const PlotRect& plot)
{
    // The labels use hand-set offsets from twelfths of the plot height and thirds of its width, so
    // they follow the plot as the control is resized.
    const int H = plot.Height();
    const int W = plot.Width();
    const int h12 = H / 12;
    const int w3 = W / 3;
    const int y = plot.bottom;
    return {
        {"+20", {6, client.top + 5}},
        {"+10", {6, h12 * 2 + 3}},
        {"0dB", {6, h12 * 4 + 3}},
        {"-10", {6, h12 * 6 + 5}},
        {"-20", {6, h12 * 8 + 9}},
        {"-30", {6, h12 * 10 + 9}},
        {"-40", {6, H}},
        {"20", {30, y}},
        {"50", {w3 - 135, y}},
        {"100", {w3 - 58, y}},
        {"200", {w3 + 20, y}},
        {"500", {2 * w3 - 135, y}},
        {"1K", {2 * w3 - 55, y}},
        {"2K", {2 * w3 + 25, y}},
        {"5K", {W - 135, y}},
        {"10K", {W - 55, y}},
        {"20K", {W + 15, y}},
    };
}

Align BandLabelAlign(const CFilter& band, const PlotRect& plot)
{
    // A handle whose right side lies on the plot's right edge gets left-aligned text, and one at
    // 20 Hz or below gets right-aligned text.
    if (band.Handle().right == plot.right) return Align::left;
    return band.Freq() > 20 ? Align::centre : Align::right;
}

Align HighPassLabelAlign(int freq)
{
    if (freq <= 20) return Align::right;
    return freq == 20000 ? Align::left : Align::centre;
}

Align LowPassLabelAlign(int freq)
{
    if (freq == 20000) return Align::left;
    return freq > 20 ? Align::centre : Align::right;
}

bool DragBandCentre(CFilter& band, PlotPoint pointer)
{
    const int W = band.PlotWidth();
    const int H = band.PlotHeight();
    const PlotPoint c = Minus(pointer, band.Drag().grab);
    int x = c.x - kPlotLeft;
    int y = c.y - kPlotTop;
    // An x of 0 and an x of 1 both give 0 here, so the left edge reads as the lowest frequency.
    if (x < 1) x = 0;
    if (x > W) x = W;
    // Held inside +14.5 dB and -30 dB.
    y = std::clamp(y, H / 11, std::max(H / 11, 5 * H / 6));

    const int freq = XToFreq(x, W);
    const double gain = std::clamp(YToDb(y, H), -30.0, 15.0);
    const int oldFreq = band.Freq();
    const int oldCode = band.GainCode();
    // Storing the gain quantises it into the gain code, and change is judged on that code, so
    // movements smaller than one code step report nothing.
    band.StoreGain(gain);
    const bool changed = freq != oldFreq || band.GainCode() != oldCode;
    // SetFreq raises the section's mark, so a change of the gain alone is sent too.
    if (changed) band.SetFreq(freq);
    // The stored gain is rewritten as the exact value of its code: code 335 gives 33.5 - 30 = 3.5
    // dB.
    band.StoreGain(band.GainCode() * 0.1 - 30);
    band.PlaceHandles();
    band.Recalc();
    return changed;
}

// A step that would leave the parameters as they are reports no change and raises no mark, so
// that holding the pointer still (or against a limit) neither notifies the owner nor makes
// the link send the same values again.
bool DragBandwidth(CFilter& band, int pointerX, bool upperHandle)
{
    const double f = XToFreq(pointerX - kPlotLeft, band.PlotWidth());
    const double F = band.Freq();
    const double octaves = std::log10(2.0);
    // This is log2 of the frequency ratio: with a centre of 1000 Hz, an upper handle at 2000 Hz or
    // a lower one at 500 Hz gives 1 octave. A handle pulled past the centre gives a negative value
    // and is held at 0.05.
    double b = upperHandle ? std::log10(f / F) / octaves : std::log10(F / f) / octaves;
    if (!(b <= 3.0)) b = 3.0; // also what a frequency of 0 in a corrupt record gives
    if (b < 0.05) b = 0.05;
    const int code = CFilter::BandwidthCodeOf(b);
    if (code == band.BandwidthCode()) return false;
    band.SetBandwidthStep(code);
    return true;
}

bool DragCrossover(CFilter& section, PlotPoint pointer, int limit)
{
    const int W = section.PlotWidth();
    const bool highPass = section.Type() == CFilter::highPass;
    int x = Minus(pointer, section.Drag().grab).x - kPlotLeft;
    if (x < 1) {
        if (highPass) {
            // The left edge makes the high-pass flat at 20 Hz.
            if (section.Freq() == 20 && section.Bypass()) return false;
            section.SetFreq(20);
            section.ClearResponse();
            section.PlaceHandles();
            return true;
        }
        x = 0;
    }
    if (x > W) x = W;
    const int f = XToFreq(x, W);
    // A pointer still on the current frequency reports no change before any limit is applied.
    if (f == section.Freq()) return false;
    if (highPass) {
        // Held below the low-pass.
        const int target = std::min(f, limit);
        // At an unchanged frequency a bypassed high-pass still counts as changed, because it is
        // taken out of bypass.
        if (target == section.Freq() && !section.Bypass()) return false;
        section.SetFreq(target);
        section.StoreBypass(0);
        return true;
    }
    // Held above the high-pass; flat at 20 kHz.
    const int target = f < limit ? limit : f;
    // No change is reported only when both the frequency and the bypass state, bypassed exactly at
    // 20 kHz, already match the target.
    if (target == section.Freq() && section.Bypass() == (target == 20000)) return false;
    section.SetFreq(target);
    section.PlaceHandles();
    if (target == 20000) {
        section.ClearResponse();
        section.StoreBypass(1);
    } else {
        section.StoreBypass(0);
        section.Recalc();
    }
    return true;
}

} // namespace graph
