#pragma once
#include <array>

// The 241 frequencies at which every response is evaluated and every curve plotted, and the
// mapping between frequency/decibel and plot pixels. The plot spans 20 Hz to 20 kHz over three
// decades and +20 dB to -40 dB.

inline constexpr int kGridCount = 241;
inline constexpr int kSampleRate = 96000;
// The plot area's origin inside the graph control.
inline constexpr int kPlotLeft = 35;
inline constexpr int kPlotTop = 10;

// Listed, not generated: index 76 is 179 Hz and index 240 is 20000 Hz, as the processor's
// own tables have them.
extern const std::array<double, kGridCount> kGridFreqs;

// x of frequency f in a plot of width w: each decade is w/3 pixels, 20 Hz is x 0.
int FreqToX(double f, int w);
// y of level d (dB) in a plot of height h: +20 dB is y 0, -40 dB is y h.
int DbToY(double d, int h);
// Frequency (whole Hz, 20 to 20000) under plot x in a plot of width w.
int XToFreq(int x, int w);
// Level under plot y, moved half a decibel away from zero (what a drag stores).
double YToDb(int y, int h);

// cos w and sin w of each grid frequency, w = 6.2831852 f / 96000: the same for every response,
// so computed once.
struct GridTrig
{
    std::array<double, kGridCount> cosw{};
    std::array<double, kGridCount> sinw{};
};
const GridTrig& GridTrigTable();
