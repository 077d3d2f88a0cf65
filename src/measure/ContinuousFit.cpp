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

// One band's free values: frequency as log2 Hz, so that a step means the same everywhere.
struct Values
{
    double logFreq, bandwidth, gain;
    double& operator[](int k) { return k == 0 ? logFreq : k == 1 ? bandwidth : gain; }
};

class ContinuousFitter
{
public:
    ContinuousFitter(const FitProblem& problem, const FitOptions& options)
        : m_range(GridRange(options.lowHz, options.highHz)), m_limit(options.maxBoostDb)
    {
        m_lowLog = std::log2(std::clamp(options.lowHz, double{kFreqMin}, double{kFreqMax}));
        m_highLog = std::log2(std::clamp(options.highHz, double{kFreqMin}, double{kFreqMax}));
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

    void Run()
    {
        for (size_t k = 0; k < m_slots.size(); ++k)
            if (!PlaceBand()) break;
        Refine(m_bands.size(), 200);
        for (size_t b = 0; b < m_bands.size(); ++b)
            Reseat(b);
    }

    std::array<ContinuousBand, kFitBands> Bands() const
    {
        std::array<ContinuousBand, kFitBands> bands{};
        for (size_t b = 0; b < m_bands.size(); ++b) {
            ContinuousBand& band = bands[m_slots[b]];
            band.freq = std::exp2(m_bands[b].logFreq);
            band.bandwidth = m_bands[b].bandwidth;
            band.gainDb = m_bands[b].gain;
        }
        return bands;
    }
    int Evaluations() const { return m_evaluations; }

private:
    // The residual vector: the deviation at every point of the range with its mean taken out,
    // then the penalised boost above the limit at every grid point.
    std::vector<double> ResidualsOf(const std::vector<Response>& responses) const
    {
        const auto [first, last] = m_range;
        std::vector<double> r;
        r.reserve(static_cast<size_t>(last - first) + kGridCount);
        double mean = 0;
        for (int i = first; i < last; ++i) {
            double v = m_fixed[static_cast<size_t>(i)];
            for (const Response& response : responses)
                v += response[static_cast<size_t>(i)];
            r.push_back(v);
            mean += v;
        }
        mean /= last - first;
        for (double& v : r)
            v -= mean;
        for (size_t g = 0; g < kGridCount; ++g) {
            double boost = 0;
            for (const Response& response : responses)
                boost += response[g];
            r.push_back(kBoostPenalty * std::max(0.0, boost - m_limit));
        }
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
        PeakingResponseDb(std::exp2(v.logFreq), v.gain, v.bandwidth, response);
        return response;
    }

    Values Held(Values v) const
    {
        v.logFreq = std::clamp(v.logFreq, m_lowLog, m_highLog);
        v.bandwidth = std::clamp(v.bandwidth, kMinBandwidth, kMaxBandwidth);
        v.gain = std::clamp(v.gain, kMinGain, m_limit);
        return v;
    }

    // Damped Gauss-Newton (Levenberg-Marquardt) over the bands from `first` on, the others held;
    // values are held to their ranges after every step.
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
            std::vector<std::vector<double>> columns(n);
            for (size_t b = first; b < end; ++b) {
                for (int k = 0; k < 3; ++k) {
                    Values moved = m_bands[b];
                    const double h = k == 2 ? 1e-4 : 1e-5;
                    moved[k] += h;
                    std::vector<Response> responses = m_responses;
                    responses[b] = ResponseOf(moved);
                    std::vector<double> rh = ResidualsOf(responses);
                    for (size_t i = 0; i < rh.size(); ++i)
                        rh[i] = (rh[i] - r[i]) / h;
                    columns[3 * (b - first) + static_cast<size_t>(k)] = std::move(rh);
                }
            }
            std::vector<double> jtj(n * n), jtr(n);
            for (size_t a = 0; a < n; ++a) {
                for (size_t c = a; c < n; ++c) {
                    double sum = 0;
                    for (size_t i = 0; i < r.size(); ++i)
                        sum += columns[a][i] * columns[c][i];
                    jtj[a * n + c] = jtj[c * n + a] = sum;
                }
                double sum = 0;
                for (size_t i = 0; i < r.size(); ++i)
                    sum += columns[a][i] * r[i];
                jtr[a] = -sum;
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
                    bands[b] = Held(bands[b]);
                    responses[b] = ResponseOf(bands[b]);
                }
                std::vector<double> rn = ResidualsOf(responses);
                const double newCost = SumOfSquares(rn);
                if (newCost < cost) {
                    const bool converged = cost - newCost < 1e-10 * cost;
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

    // A new band at the largest deviation (smoothed over 5 grid points) it may correct, refined
    // alone and then with the others; false when it is not worth a band.
    bool PlaceBand()
    {
        const auto [first, last] = m_range;
        const std::vector<double> r = ResidualsOf(m_responses);
        const int count = last - first;
        int best = -1;
        double bestHeight = 0;
        for (int i = 0; i < count; ++i) {
            double sum = 0;
            int k = 0;
            for (int j = std::max(0, i - 2); j <= std::min(count - 1, i + 2); ++j, ++k)
                sum += r[static_cast<size_t>(j)];
            const double height = sum / k;
            if (height < 0 && m_limit <= 0) continue; // a dip asks for a boost
            if (std::abs(height) > std::abs(bestHeight)) {
                best = i;
                bestHeight = height;
            }
        }
        if (best < 0) return false;
        const double before = Cost();
        const Values start =
            Held({std::log2(kGridFreqs[static_cast<size_t>(first + best)]), 0.25, -bestHeight});
        m_bands.push_back(start);
        m_responses.push_back(ResponseOf(start));
        Refine(m_bands.size() - 1, 50);
        Refine(0, 50);
        if (std::sqrt(Cost() / count) < std::sqrt(before / count) - kWorthwhileDb) return true;
        m_bands.pop_back();
        m_responses.pop_back();
        return false;
    }

    // Band b taken out and placed anew, the others refined with it; kept when better.
    void Reseat(size_t b)
    {
        const auto bands = m_bands;
        const auto responses = m_responses;
        const double cost = Cost();
        m_bands.erase(m_bands.begin() + static_cast<std::ptrdiff_t>(b));
        m_responses.erase(m_responses.begin() + static_cast<std::ptrdiff_t>(b));
        Refine(0, 50);
        if (PlaceBand()) Refine(0, 200);
        if (Cost() < cost) {
            // Keep the slot order: the new band takes band b's place.
            if (m_bands.size() == bands.size()) {
                std::rotate(m_bands.begin() + static_cast<std::ptrdiff_t>(b), m_bands.end() - 1,
                            m_bands.end());
                std::rotate(m_responses.begin() + static_cast<std::ptrdiff_t>(b),
                            m_responses.end() - 1, m_responses.end());
            }
            return;
        }
        m_bands = bands;
        m_responses = responses;
    }

    std::pair<int, int> m_range;
    double m_limit;
    double m_lowLog = 0, m_highLog = 0;
    Response m_fixed{};
    std::vector<size_t> m_slots; // the channel's band of each fitted band
    std::vector<Values> m_bands;
    std::vector<Response> m_responses;
    int m_evaluations = 0;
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

ContinuousFitResult FitBandsContinuous(const FitProblem& problem, const FitOptions& options)
{
    ContinuousFitResult result;
    result.message = FitOptionsProblem(options);
    if (!problem.channel) result.message = "no channel";
    if (!result.message.empty()) return result;

    ContinuousFitter fitter(problem, options);
    fitter.Run();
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
