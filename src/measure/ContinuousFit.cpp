#include "measure/ContinuousFit.h"

#include "model/DataDefine.h"
#include "response/EQ.h"
#include "response/Filter.h"
#include "response/SectionMath.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using Response = std::array<double, kGridCount>;

constexpr double kMinBandwidth = 0.05; // the bandwidth of step 0
constexpr double kMaxBandwidth = 0.05 + 0.01 * kBandwidthStepMax;
constexpr double kMinGain = -30;
// How strongly a boost above the limit counts against the fit while searching (per dB).
constexpr double kBoostPenalty = 30;
// A band that lowers the residual by less than this is not placed.
constexpr double kWorthwhileDb = 0.005;

// One band's values, each mapped from an unbounded free value onto its range by a logistic
// curve, so that the search needs no bounds: frequency (as log2 Hz, so that a step means the
// same everywhere), bandwidth, gain.
struct Values
{
    std::array<double, 3> free;
    double& operator[](int k) { return free[static_cast<size_t>(k)]; }
};

struct Bounds
{
    double low, high;
    double Value(double free) const { return low + (high - low) / (1 + std::exp(-free)); }
    double Free(double value) const
    {
        const double p = std::clamp((value - low) / (high - low), 1e-3, 1 - 1e-3);
        return std::log(p / (1 - p));
    }
};

class ContinuousFitter
{
public:
    ContinuousFitter(const FitProblem& problem, const FitOptions& options)
        : m_range(GridRange(options.lowHz, options.highHz)), m_limit(options.maxBoostDb)
    {
        m_bounds[0] = {std::log2(std::clamp(options.lowHz, double{kFreqMin}, double{kFreqMax})),
                       std::log2(std::clamp(options.highHz, double{kFreqMin}, double{kFreqMax}))};
        m_bounds[1] = {kMinBandwidth, kMaxBandwidth};
        m_bounds[2] = {kMinGain, m_limit};
        const CEQ& channel = *problem.channel;
        for (size_t g = 0; g < kGridCount; ++g) {
            double fixed = problem.measured[g] - problem.target[g] + problem.gainDb;
            for (int s = 0; s < channel.Count(); ++s)
                if (s >= kFitBands || !options.allowed[static_cast<size_t>(s)])
                    fixed += channel.Section(s).ResponseDb()[g];
            m_fixed[g] = fixed;
        }
        for (size_t s = 0; s < kFitBands; ++s)
            if (options.allowed[s]) m_slots.push_back(s);
    }

    // Two searches, the best kept: one places each band at the first worthwhile deviation, the
    // other tries the first few and keeps the best; greedy placement finds different optima.
    // A quick run makes the second alone, with a looser end to each refinement.
    void Run(ContinuousSearch search)
    {
        if (search == ContinuousSearch::quick) {
            m_tries = 3;
            m_tolerance = 1e-4;
            m_iterations = 20;
            Search(1);
            return;
        }
        std::vector<Values> bestBands;
        std::vector<Response> bestResponses;
        double bestCost = 0;
        for (const size_t tries : {size_t{1}, size_t{3}}) {
            m_tries = tries;
            m_bands.clear();
            m_responses.clear();
            Search(3);
            const double cost = Cost();
            if (bestBands.empty() || cost < bestCost) {
                bestBands = m_bands;
                bestResponses = m_responses;
                bestCost = cost;
            }
        }
        m_bands = std::move(bestBands);
        m_responses = std::move(bestResponses);
    }

    void Search(int reseatPasses)
    {
        for (size_t k = 0; k < m_slots.size(); ++k)
            if (!PlaceBand()) break;
        Refine(0, 4 * m_iterations);
        bool improved = true;
        for (int pass = 0; improved && pass < reseatPasses; ++pass) {
            improved = false;
            for (size_t b = 0; b < m_bands.size(); ++b)
                improved |= Reseat(b);
        }
    }

    std::array<ContinuousBand, kFitBands> Bands() const
    {
        std::array<ContinuousBand, kFitBands> bands{};
        for (size_t b = 0; b < m_bands.size(); ++b) {
            ContinuousBand& band = bands[m_slots[b]];
            band.freq = std::exp2(m_bounds[0].Value(m_bands[b].free[0]));
            band.bandwidth = m_bounds[1].Value(m_bands[b].free[1]);
            band.gainDb = m_bounds[2].Value(m_bands[b].free[2]);
        }
        return bands;
    }
    int Evaluations() const { return m_evaluations; }

private:
    // The residual vector: the deviation at every point of the range with its mean taken out,
    // then the penalised boost above the limit at every grid point.
    void ResidualsOf(const Response& total, const Response& boost, std::vector<double>& r) const
    {
        const auto [first, last] = m_range;
        r.resize(static_cast<size_t>(last - first) + kGridCount);
        double mean = 0;
        for (int i = first; i < last; ++i)
            mean += total[static_cast<size_t>(i)];
        mean /= last - first;
        for (int i = first; i < last; ++i)
            r[static_cast<size_t>(i - first)] = total[static_cast<size_t>(i)] - mean;
        double* penalty = r.data() + (last - first);
        for (size_t g = 0; g < kGridCount; ++g)
            penalty[g] = kBoostPenalty * std::max(0.0, boost[g] - m_limit);
    }

    std::vector<double> ResidualsOf(const std::vector<Response>& responses) const
    {
        Response total = m_fixed, boost{};
        for (const Response& response : responses)
            for (size_t g = 0; g < kGridCount; ++g) {
                total[g] += response[g];
                boost[g] += response[g];
            }
        std::vector<double> r;
        ResidualsOf(total, boost, r);
        return r;
    }

    static double SumOfSquares(const std::vector<double>& r)
    {
        double sum = 0;
        for (double v : r)
            sum += v * v;
        return sum;
    }

    Response ResponseOf(const Values& v)
    {
        ++m_evaluations;
        Response response;
        PeakingResponseDb(std::exp2(m_bounds[0].Value(v.free[0])), m_bounds[2].Value(v.free[2]),
                          m_bounds[1].Value(v.free[1]), response);
        return response;
    }

    Values FromRanges(double logFreq, double bandwidth, double gain) const
    {
        return {{m_bounds[0].Free(logFreq), m_bounds[1].Free(bandwidth), m_bounds[2].Free(gain)}};
    }

    // Damped Gauss-Newton (Levenberg-Marquardt) over the bands from `first` on, the others held.
    void Refine(size_t first, int iterations) { Refine(first, m_bands.size(), iterations); }

    void Refine(size_t first, size_t end, int iterations)
    {
        if (first >= end) return;
        const size_t n = 3 * (end - first);
        std::vector<double> r = ResidualsOf(m_responses);
        double cost = SumOfSquares(r);
        double lambda = 1e-3;
        for (int it = 0; it < iterations && lambda < 1e12; ++it) {
            // Forward-difference Jacobian, one band response per column.
            Response total = m_fixed, boost{};
            for (const Response& response : m_responses)
                for (size_t g = 0; g < kGridCount; ++g) {
                    total[g] += response[g];
                    boost[g] += response[g];
                }
            std::vector<std::vector<double>> columns(n);
            for (size_t b = first; b < end; ++b) {
                for (int k = 0; k < 3; ++k) {
                    Values moved = m_bands[b];
                    const double h = 1e-5;
                    moved[k] += h;
                    const Response response = ResponseOf(moved);
                    Response movedTotal = total, movedBoost = boost;
                    for (size_t g = 0; g < kGridCount; ++g) {
                        const double change = response[g] - m_responses[b][g];
                        movedTotal[g] += change;
                        movedBoost[g] += change;
                    }
                    std::vector<double>& column = columns[3 * (b - first) + static_cast<size_t>(k)];
                    ResidualsOf(movedTotal, movedBoost, column);
                    for (size_t i = 0; i < column.size(); ++i)
                        column[i] = (column[i] - r[i]) / h;
                }
            }
            // The boost rows count only where a boost is over the limit or a move makes one.
            std::vector<size_t> rows;
            rows.reserve(r.size());
            for (size_t i = 0; i < r.size(); ++i) {
                bool used = i < static_cast<size_t>(m_range.second - m_range.first) || r[i] != 0;
                for (size_t a = 0; a < n && !used; ++a)
                    used = columns[a][i] != 0;
                if (used) rows.push_back(i);
            }
            // The used rows packed together, so that the products below run over plain arrays.
            const size_t used = rows.size();
            std::vector<double> packed((n + 1) * used);
            for (size_t a = 0; a <= n; ++a) {
                const std::vector<double>& from = a < n ? columns[a] : r;
                for (size_t k = 0; k < used; ++k)
                    packed[a * used + k] = from[rows[k]];
            }
            std::vector<double> jtj(n * n), jtr(n);
            for (size_t a = 0; a < n; ++a) {
                for (size_t c = a; c < n; ++c)
                    jtj[a * n + c] = jtj[c * n + a] =
                        Dot(&packed[a * used], &packed[c * used], used);
                jtr[a] = -Dot(&packed[a * used], &packed[n * used], used);
            }
            bool improved = false;
            while (!improved && lambda < 1e12) {
                std::vector<double> m = jtj;
                for (size_t a = 0; a < n; ++a)
                    m[a * n + a] += lambda * (jtj[a * n + a] + 1e-9);
                std::vector<double> step = jtr;
                if (!Solve(m, step, n)) {
                    lambda *= 4;
                    continue;
                }
                std::vector<Values> bands = m_bands;
                std::vector<Response> responses = m_responses;
                for (size_t b = first; b < end; ++b) {
                    for (int k = 0; k < 3; ++k)
                        bands[b][k] += step[3 * (b - first) + static_cast<size_t>(k)];
                    responses[b] = ResponseOf(bands[b]);
                }
                std::vector<double> rn = ResidualsOf(responses);
                const double newCost = SumOfSquares(rn);
                if (newCost < cost) {
                    const bool converged = cost - newCost < m_tolerance * cost;
                    m_bands = std::move(bands);
                    m_responses = std::move(responses);
                    r = std::move(rn);
                    cost = newCost;
                    lambda = std::max(lambda / 3, 1e-9);
                    improved = true;
                    if (converged) return;
                } else {
                    lambda *= 4;
                }
            }
        }
    }

    // Four running sums, so that the additions do not wait for one another.
    static double Dot(const double* x, const double* y, size_t count)
    {
        double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
        size_t i = 0;
        for (; i + 4 <= count; i += 4) {
            s0 += x[i] * y[i];
            s1 += x[i + 1] * y[i + 1];
            s2 += x[i + 2] * y[i + 2];
            s3 += x[i + 3] * y[i + 3];
        }
        for (; i < count; ++i)
            s0 += x[i] * y[i];
        return (s0 + s1) + (s2 + s3);
    }

    // Gaussian elimination with partial pivoting of a small dense system; false when singular.
    static bool Solve(std::vector<double>& m, std::vector<double>& x, size_t n)
    {
        for (size_t c = 0; c < n; ++c) {
            size_t pivot = c;
            for (size_t r = c + 1; r < n; ++r)
                if (std::abs(m[r * n + c]) > std::abs(m[pivot * n + c])) pivot = r;
            if (!(std::abs(m[pivot * n + c]) > 1e-300)) return false;
            if (pivot != c) {
                for (size_t k = 0; k < n; ++k)
                    std::swap(m[c * n + k], m[pivot * n + k]);
                std::swap(x[c], x[pivot]);
            }
            for (size_t r = c + 1; r < n; ++r) {
                const double f = m[r * n + c] / m[c * n + c];
                for (size_t k = c; k < n; ++k)
                    m[r * n + k] -= f * m[c * n + k];
                x[r] -= f * x[c];
            }
        }
        for (size_t c = n; c-- > 0;) {
            double sum = x[c];
            for (size_t k = c + 1; k < n; ++k)
                sum -= m[c * n + k] * x[k];
            x[c] = sum / m[c * n + c];
        }
        return std::all_of(x.begin(), x.end(), [](double v) { return std::isfinite(v); });
    }

    double Cost() const { return SumOfSquares(ResidualsOf(m_responses)); }

    // A new band at one of the largest deviations it may correct (local extremes of the
    // deviation smoothed over 5 grid points, a dip counting no deeper than the boost limit),
    // started at the deviation's half-height width, refined alone and then with the others: the
    // best of the first few; false when none is worth a band.
    bool PlaceBand()
    {
        const auto [first, last] = m_range;
        const std::vector<double> r = ResidualsOf(m_responses);
        const int count = last - first;
        std::vector<double> smoothed(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            double sum = 0;
            int k = 0;
            for (int j = std::max(0, i - 2); j <= std::min(count - 1, i + 2); ++j, ++k)
                sum += r[static_cast<size_t>(j)];
            smoothed[static_cast<size_t>(i)] = sum / k;
        }
        const auto at = [&](int i) { return smoothed[static_cast<size_t>(i)]; };
        const auto score = [&](int i) { return at(i) > 0 ? at(i) : std::min(-at(i), m_limit); };
        std::vector<int> extremes;
        for (int i = 0; i < count; ++i) {
            const bool extreme = (i == 0 || std::abs(at(i)) >= std::abs(at(i - 1))) &&
                                 (i + 1 == count || std::abs(at(i)) >= std::abs(at(i + 1)));
            if (extreme && score(i) > 0) extremes.push_back(i);
        }
        std::sort(extremes.begin(), extremes.end(),
                  [&](int a, int b) { return score(a) > score(b); });
        const double before = Cost();
        double bestCost = before;
        std::vector<Values> bestBands;
        std::vector<Response> bestResponses;
        const auto bands = m_bands;
        const auto responses = m_responses;
        for (size_t t = 0; t < extremes.size() && t < m_tries; ++t) {
            const int peak = extremes[t];
            const double height = at(peak);
            int left = peak, right = peak;
            const auto above = [&](int i) { return at(i) * height > height * height / 2; };
            while (left > 0 && above(left - 1))
                --left;
            while (right + 1 < count && above(right + 1))
                ++right;
            const double halfWidth = (right - left + 1) / 48.0; // octaves, 1/24 per point
            const Values start = FromRanges(
                std::log2(kGridFreqs[static_cast<size_t>(first + peak)]), halfWidth, -height);
            m_bands = bands;
            m_responses = responses;
            m_bands.push_back(start);
            m_responses.push_back(ResponseOf(start));
            Refine(m_bands.size() - 1, m_iterations);
            Refine(0, m_iterations);
            const double cost = Cost();
            if (cost < bestCost) {
                bestCost = cost;
                bestBands = m_bands;
                bestResponses = m_responses;
            }
        }
        const double n = count;
        if (!bestBands.empty() && std::sqrt(bestCost / n) < std::sqrt(before / n) - kWorthwhileDb) {
            m_bands = std::move(bestBands);
            m_responses = std::move(bestResponses);
            return true;
        }
        m_bands = bands;
        m_responses = responses;
        return false;
    }

    // Band b taken out and placed anew, the others refined with it; kept (true) when better.
    bool Reseat(size_t b)
    {
        const auto bands = m_bands;
        const auto responses = m_responses;
        const double cost = Cost();
        m_bands.erase(m_bands.begin() + static_cast<std::ptrdiff_t>(b));
        m_responses.erase(m_responses.begin() + static_cast<std::ptrdiff_t>(b));
        Refine(0, m_iterations);
        if (PlaceBand()) Refine(0, 4 * m_iterations);
        if (Cost() < cost - 1e-9) {
            // Keep the slot order: the new band takes band b's place.
            if (m_bands.size() == bands.size()) {
                std::rotate(m_bands.begin() + static_cast<std::ptrdiff_t>(b), m_bands.end() - 1,
                            m_bands.end());
                std::rotate(m_responses.begin() + static_cast<std::ptrdiff_t>(b),
                            m_responses.end() - 1, m_responses.end());
            }
            return true;
        }
        m_bands = bands;
        m_responses = responses;
        return false;
    }

    std::pair<int, int> m_range;
    double m_limit;
    std::array<Bounds, 3> m_bounds{};
    Response m_fixed{};
    std::vector<size_t> m_slots; // the channel's band of each fitted band
    std::vector<Values> m_bands;
    std::vector<Response> m_responses;
    int m_evaluations = 0;
    size_t m_tries = 1; // deviations tried for each new band
    // A step that lowers the sum of squares by less than this part of it ends a refinement.
    double m_tolerance = 1e-6;
    int m_iterations = 50; // steps of a refinement, four times this for all bands at the end
};

FitBand OnSteps(const ContinuousBand& band, int lowFreq, int highFreq, int maxGainStep)
{
    FitBand b;
    b.type = 0;
    b.freq = std::clamp(static_cast<int>(std::lround(band.freq)), lowFreq, highFreq);
    b.bandwidthStep = std::clamp(static_cast<int>(std::lround((band.bandwidth - 0.05) / 0.01)), 0,
                                 kBandwidthStepMax);
    b.gainStep = std::clamp(CFilter::GainCodeOf(band.gainDb), 0, maxGainStep);
    return b;
}

} // namespace

ContinuousFitResult FitBandsContinuous(const FitProblem& problem, const FitOptions& options,
                                       ContinuousSearch search)
{
    ContinuousFitResult result;
    result.message = FitOptionsProblem(options);
    if (!problem.channel) result.message = "no channel";
    if (!result.message.empty()) return result;

    ContinuousFitter fitter(problem, options);
    fitter.Run(search);
    result.bands = fitter.Bands();
    result.evaluations = fitter.Evaluations();

    // The continuous residual: the channel's own sections where the fit does not reach.
    const CEQ& channel = *problem.channel;
    GridCurve predicted = ChannelResponse(channel, {}, {}, problem.gainDb);
    for (size_t s = 0; s < kFitBands && static_cast<int>(s) < channel.Count(); ++s) {
        if (!options.allowed[s]) continue;
        std::array<double, kGridCount> response;
        PeakingResponseDb(result.bands[s].freq, result.bands[s].gainDb, result.bands[s].bandwidth,
                          response);
        for (size_t i = 0; i < kGridCount; ++i)
            predicted[i] += response[i] - channel.Section(static_cast<int>(s)).ResponseDb()[i];
    }
    for (size_t i = 0; i < kGridCount; ++i)
        predicted[i] += problem.measured[i];
    result.continuous = Residual(predicted, problem.target, options.lowHz, options.highHz);

    // Rounded onto the steps; then the largest boost lowered until the sum keeps to the limit.
    const int lowFreq = std::clamp(static_cast<int>(std::ceil(options.lowHz)), kFreqMin, kFreqMax);
    const int highFreq =
        std::clamp(static_cast<int>(std::floor(options.highHz)), lowFreq, kFreqMax);
    const int maxGainStep = std::min(
        kEqGainStepMax, kEqGainStepZeroDb + static_cast<int>(std::lround(options.maxBoostDb * 10)));
    for (int s = 0; s < kFitBands && s < channel.Count(); ++s) {
        const auto slot = static_cast<size_t>(s);
        if (!options.allowed[slot]) continue;
        result.steps[slot] = OnSteps(result.bands[slot], lowFreq, highFreq, maxGainStep);
    }
    std::array<bool, kFitBands> fitted{};
    for (size_t s = 0; s < kFitBands; ++s)
        fitted[s] = options.allowed[s] && static_cast<int>(s) < channel.Count();
    for (;;) {
        CEQ alone;
        alone.Build(true, kFitBands);
        const GridCurve boost = ChannelResponse(alone, result.steps, fitted, 0);
        if (*std::max_element(boost.begin(), boost.end()) <= options.maxBoostDb + 0.001) break;
        auto largest = std::max_element(
            result.steps.begin(), result.steps.end(),
            [](const FitBand& a, const FitBand& b) { return a.gainStep < b.gainStep; });
        if (largest->gainStep <= kEqGainStepZeroDb) break;
        --largest->gainStep;
    }
    GridCurve quantised = ChannelResponse(channel, result.steps, fitted, problem.gainDb);
    for (size_t i = 0; i < kGridCount; ++i)
        quantised[i] += problem.measured[i];
    result.quantised = Residual(quantised, problem.target, options.lowHz, options.highHz);
    result.ok = true;
    return result;
}
