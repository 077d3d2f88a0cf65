#include "response/graph/OverlayMath.h"

#include <algorithm>
#include <cmath>

namespace graph {

std::vector<ColumnSpan> DecimateToColumns(const std::vector<double>& freqs,
                                          const std::vector<double>& levels, int plotWidth)
{
    std::vector<ColumnSpan> columns;
    if (plotWidth <= 0) return columns;
    const size_t n = std::min(freqs.size(), levels.size());
    // The frequencies increase: a point's column is looked up (a logarithm) only once it passes
    // where the next column starts, so the cost is one comparison a point.
    const int decade = plotWidth / 3;
    double nextColumnHz = 0;
    for (size_t k = 0; k < n; ++k) {
        const double f = freqs[k];
        if (f < 20.0 || f > 20000.0) continue;
        const double level = levels[k];
        if (columns.empty() || f >= nextColumnHz) {
            const int x = std::clamp(FreqToX(f, plotWidth), 0, plotWidth - 1);
            // A hair below the edge: a point that close is looked up exactly, so rounding never
            // puts it into another column than its own frequency gives.
            nextColumnHz = decade > 0 ? 20.0 * std::pow(10.0, (x + 1.0) / decade) * (1 - 1e-9) : 0;
            if (columns.empty() || columns.back().x != x) {
                columns.push_back({x, level, level, level, level});
                continue;
            }
        }
        ColumnSpan& span = columns.back();
        span.last = level;
        span.low = std::min(span.low, level);
        span.high = std::max(span.high, level);
    }
    return columns;
}

int SplAxisTop(const std::array<double, kGridCount>& levels)
{
    double highest = -1e9;
    for (double level : levels)
        if (std::isfinite(level)) highest = std::max(highest, level);
    if (highest < -1e8) return 20;
    return static_cast<int>(std::ceil(highest / 10.0)) * 10 + 10;
}

double MeanOffset(const std::array<double, kGridCount>& curve,
                  const std::array<double, kGridCount>& reference, double lowHz, double highHz)
{
    double sum = 0;
    int count = 0;
    for (size_t i = 0; i < kGridCount; ++i) {
        if (kGridFreqs[i] < lowHz || kGridFreqs[i] > highHz) continue;
        sum += curve[i] - reference[i];
        ++count;
    }
    return count ? sum / count : 0;
}

} // namespace graph
