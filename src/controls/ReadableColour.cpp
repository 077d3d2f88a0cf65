/*
 * Computes relative luminance and contrast ratio as the accessibility guidelines define them, and
 * picks caption colours from them. ReadableShade tries the wanted colour, then ever stronger mixes
 * towards black and towards white in 1/64 steps, and falls back to black or white; PlainTextOn
 * skips the shades.
 */
#include "controls/ReadableColour.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kShadeSteps = 64;

// Turns an 8-bit sRGB channel into linear light: 128 gives about 0.216, while 10 (0.039, under the
// 0.04045 knee) is just divided by 12.92.
double Linear(int channel)
{
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

QColor Mix(const QColor& from, const QColor& to, double t)
{
    auto mix = [t](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * t)); };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()),
                  mix(from.blue(), to.blue()));
}

QColor BetterPlain(std::span<const QColor> backgrounds)
{
    const QColor black(Qt::black), white(Qt::white);
    return LeastContrast(black, backgrounds) >= LeastContrast(white, backgrounds) ? black : white;
}

} // namespace

double RelativeLuminance(const QColor& colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * Linear(rgb.red()) + 0.7152 * Linear(rgb.green()) + 0.0722 * Linear(rgb.blue());
}

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
    // The 0.05 keeps the ratio finite for black: black on white gives (1 + 0.05) / (0 + 0.05) =
    // 21, the highest ratio, which is why LeastContrast starts there.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

double LeastContrast(const QColor& text, std::span<const QColor> backgrounds)
{
    double least = 21.0;
    for (const QColor& background : backgrounds)
        least = std::min(least, ContrastRatio(text, background));
    return least;
}

QColor ReadableShade(const QColor& wanted, std::span<const QColor> backgrounds)
{
    if (LeastContrast(wanted, backgrounds) >= kCaptionContrast) return wanted;
    for (int step = 1; step < kShadeSteps; ++step) {
        const double t = double(step) / kShadeSteps;
        const QColor darker = Mix(wanted, Qt::black, t);
        const QColor lighter = Mix(wanted, Qt::white, t);
        const double dark = LeastContrast(darker, backgrounds);
        const double light = LeastContrast(lighter, backgrounds);
        // At each step the side with more contrast wins, so the smallest mix that reaches 3:1 is
        // returned; t stops at 63/64 and never reaches pure black or white, hence the fallback.
        if (std::max(dark, light) >= kCaptionContrast) return dark >= light ? darker : lighter;
    }
    return BetterPlain(backgrounds);
}

QColor PlainTextOn(const QColor& wanted, const QColor& background)
{
    if (ContrastRatio(wanted, background) >= kCaptionContrast) return wanted;
    return BetterPlain(std::span<const QColor>(&background, 1));
}
