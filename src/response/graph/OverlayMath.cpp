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
    for (size_t k = 0; k < n; ++k) {
        const double f = freqs[k];
        if (f < 20.0 || f > 20000.0) continue;
        const double level = levels[k];
        const int x = std::clamp(FreqToX(f, plotWidth), 0, plotWidth - 1);
        if (columns.empty() || columns.back().x != x) {
            columns.push_back({x, level, level, level, level});
            continue;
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
