#include "measure/EqFit.h"

#include "measure/ContinuousFit.h"
#include "model/DataDefine.h"
#include "response/EQ.h"
#include "response/Filter.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kOffStep = kEqGainStepZeroDb;
// A band that improves the residual by less than this is not worth a band.
constexpr double kWorthwhileDb = 0.01;
// Rounding room for the boost limit on the bands' sum.
constexpr double kBoostToleranceDb = 0.001;

using Response = CFilter::Response;

// One band's response by the section math the graph uses; the section serves as scratch.
class BandMath
{
public:
    BandMath() { m_section.SetEqBand(0); } // no handles to place
    const Response& Of(const FitBand& band)
    {
        ++m_count;
        m_section.ApplyPackedBand(band.gainStep, band.freq, band.bandwidthStep, band.slope,
                                  band.type);
        return m_section.ResponseDb();
    }
    int Count() const { return m_count; }

private:
    CFilter m_section;
    int m_count = 0;
};

struct Limits
{
    int lowFreq, highFreq, maxGainStep;
};

class Fitter
{
public:
    Fitter(const FitProblem& problem, const FitOptions& options)
        : m_options(options), m_range(GridRange(options.lowHz, options.highHz))
    {
        m_limits.lowFreq =
            std::clamp(static_cast<int>(std::ceil(options.lowHz)), kFreqMin, kFreqMax);
        m_limits.highFreq =
            std::clamp(static_cast<int>(std::floor(options.highHz)), m_limits.lowFreq, kFreqMax);
        m_limits.maxGainStep = std::min(
            kEqGainStepMax, kOffStep + static_cast<int>(std::lround(options.maxBoostDb * 10)));
        // What the fit does not change: the measurement, the target, the gain, the crossover and
        // the bands it may not touch.
        const CEQ& channel = *problem.channel;
        for (int i = m_range.first; i < m_range.second; ++i) {
            const auto g = static_cast<size_t>(i);
            double fixed = problem.measured[g] - problem.target[g] + problem.gainDb;
            for (int s = 0; s < channel.Count(); ++s)
                if (s >= kFitBands || !options.allowed[static_cast<size_t>(s)])
                    fixed += channel.Section(s).ResponseDb()[g];
            m_sum[g] = fixed;
        }
        for (int s = 0; s < kFitBands && s < channel.Count(); ++s)
            m_bands[static_cast<size_t>(s)] = FromSection(channel.Section(s));
        for (size_t s = 0; s < kFitBands; ++s) {
            if (!options.allowed[s]) continue;
            m_bands[s] = FitBand{};
            m_responses[s].fill(0.0);
        }
        m_cost = CostWith(0, m_responses[0]);
    }

    void Run()
    {
        for (size_t s = 0; s < kFitBands; ++s) {
            if (!m_options.allowed[s]) continue;
            if (!PlaceBand(s)) break;
            for (size_t t = 0; t < kFitBands; ++t)
                if (m_bands[t].Active() && m_options.allowed[t]) Refine(t);
        }
        for (int pass = 0; pass < 2; ++pass)
            for (size_t t = 0; t < kFitBands; ++t)
                if (m_bands[t].Active() && m_options.allowed[t]) Refine(t);
        for (size_t t = 0; t < kFitBands; ++t)
            if (m_bands[t].Active() && m_options.allowed[t]) Reseat(t);
        Polish();
    }

    // Starts from bands found elsewhere (on the steps and within the boost limit).
    void StartFrom(const std::array<FitBand, kFitBands>& bands)
    {
        for (size_t s = 0; s < kFitBands; ++s)
            if (m_options.allowed[s]) {
                const Response response = m_math.Of(bands[s]);
                Accept(s, bands[s], response, CostWith(s, response));
            }
    }

    // The last steps: every band refined, every neighbouring step combination tried, idle bands
    // switched off.
    void Polish()
    {
        for (size_t t = 0; t < kFitBands; ++t)
            if (m_bands[t].Active() && m_options.allowed[t]) Refine(t);
        bool improved = true;
        for (int pass = 0; improved && pass < 8; ++pass) {
            improved = false;
            for (size_t t = 0; t < kFitBands; ++t)
                if (m_bands[t].Active() && m_options.allowed[t]) improved |= Neighbours(t);
        }
        for (size_t t = 0; t < kFitBands; ++t)
            if (m_bands[t].Active() && m_options.allowed[t]) SwitchOffIfIdle(t);
    }

    // Band s taken out and placed anew where the others leave the largest deviation, the
    // others refined around it; kept when that is better. Greedy placement can spend one band
    // on two neighbouring peaks and another on noise: this moves such a band.
    void Reseat(size_t s)
    {
        const auto bands = m_bands;
        const auto responses = m_responses;
        const GridCurve sum = m_sum, boost = m_boost;
        const double cost = m_cost;
        Response flat;
        flat.fill(0.0);
        Accept(s, FitBand{}, flat, CostWith(s, flat));
        if (PlaceBand(s))
            for (size_t t = 0; t < kFitBands; ++t)
                if (m_bands[t].Active() && m_options.allowed[t]) Refine(t);
        if (m_cost < cost - 1e-6) return;
        m_bands = bands;
        m_responses = responses;
        m_sum = sum;
        m_boost = boost;
        m_cost = cost;
    }

    // A band that does next to nothing is switched off: a band less to explain and to send.
    void SwitchOffIfIdle(size_t s)
    {
        Response flat;
        flat.fill(0.0);
        if (!WithinBoost(s, flat)) return;
        const double cost = CostWith(s, flat);
        if (cost < m_cost + kWorthwhileDb) Accept(s, FitBand{}, flat, cost);
    }

    const std::array<FitBand, kFitBands>& Bands() const { return m_bands; }
    int Evaluations() const { return m_math.Count(); }
    double Cost() const { return m_cost; }

private:
    static FitBand FromSection(const CFilter& f)
    {
        FitBand band;
        band.type = std::clamp(f.Type(), 0, 2);
        band.freq = f.Freq();
        band.bandwidthStep = f.BandwidthCode();
        band.gainStep = f.Bypass() ? kOffStep : f.GainCode();
        band.slope = f.Slope();
        return band;
    }

    // The objective with band s's response replaced by `with`.
    double CostWith(size_t s, const Response& with) const
    {
        const Response& old = m_responses[s];
        double sum = 0, squares = 0;
        for (int i = m_range.first; i < m_range.second; ++i) {
            const auto g = static_cast<size_t>(i);
            const double v = m_sum[g] - old[g] + with[g];
            sum += v;
            squares += v * v;
        }
        const double n = m_range.second - m_range.first;
        const double mean = sum / n;
        return std::sqrt(std::max(0.0, squares / n - mean * mean));
    }

    void Accept(size_t s, const FitBand& band, const Response& response, double cost)
    {
        for (int i = m_range.first; i < m_range.second; ++i) {
            const auto g = static_cast<size_t>(i);
            m_sum[g] += response[g] - m_responses[s][g];
        }
        for (size_t g = 0; g < kGridCount; ++g)
            m_boost[g] += response[g] - m_responses[s][g];
        m_responses[s] = response;
        m_bands[s] = band;
        m_cost = cost;
    }

    // Whether the fitted bands together, with band s's response replaced, boost by no more than
    // the limit anywhere: bands that each keep to it could otherwise pile up boosts.
    bool WithinBoost(size_t s, const Response& with) const
    {
        const double limit = (m_limits.maxGainStep - kOffStep) * 0.1 + kBoostToleranceDb;
        const Response& old = m_responses[s];
        bool within = true;
        for (size_t g = 0; g < kGridCount; ++g)
            within &= m_boost[g] - old[g] + with[g] <= limit;
        return within;
    }

    // Takes the band when it lowers the objective.
    bool Try(size_t s, const FitBand& band)
    {
        const Response& response = m_math.Of(band);
        const double cost = CostWith(s, response);
        if (cost >= m_cost - 1e-9 || !WithinBoost(s, response)) return false;
        const Response copy = response;
        Accept(s, band, copy, cost);
        return true;
    }

    FitBand Held(FitBand band) const
    {
        band.freq = std::clamp(band.freq, m_limits.lowFreq, m_limits.highFreq);
        band.bandwidthStep = std::clamp(band.bandwidthStep, 0, kBandwidthStepMax);
        band.gainStep = std::clamp(band.gainStep, 0, m_limits.maxGainStep);
        return band;
    }

    // A move of one parameter by `size`, in its own unit (octaves for the frequency).
    FitBand Moved(FitBand band, int parameter, double size) const
    {
        switch (parameter) {
        case 0:
            band.gainStep += static_cast<int>(size);
            break;
        case 1: {
            const int f = static_cast<int>(std::lround(band.freq * std::exp2(size)));
            band.freq = f != band.freq ? f : band.freq + (size > 0 ? 1 : -1);
            break;
        }
        default:
            band.bandwidthStep += static_cast<int>(size);
            break;
        }
        return Held(band);
    }

    // Pattern search over the band's steps, coarse moves first.
    void Refine(size_t s)
    {
        static const std::vector<double> kSizes[3] = {
            {30, 10, 3, 1},
            {0.5, 0.25, 0.125, 1.0 / 16, 1.0 / 32, 1.0 / 64, 1.0 / 128, 1.0 / 256, 1.0 / 4096},
            {32, 8, 2, 1},
        };
        for (int pass = 0; pass < 3; ++pass) {
            const double start = m_cost;
            for (int parameter = 0; parameter < 3; ++parameter) {
                // Shelves have no bandwidth.
                if (parameter == 2 && m_bands[s].type != 0) continue;
                for (const double size : kSizes[parameter]) {
                    for (int guard = 0; guard < 64; ++guard) {
                        const FitBand up = Moved(m_bands[s], parameter, size);
                        if (Try(s, up)) continue;
                        const FitBand down = Moved(m_bands[s], parameter, -size);
                        if (!Try(s, down)) break;
                    }
                }
            }
            if (m_cost > start - 1e-6) break;
        }
    }

    // Every combination of one step up, down or none in frequency, bandwidth and gain (and the
    // other slope of a shelf); true when one was better.
    bool Neighbours(size_t s)
    {
        bool improved = false;
        const FitBand centre = m_bands[s];
        for (int df = -1; df <= 1; ++df)
            for (int db = -1; db <= 1; ++db)
                for (int dg = -1; dg <= 1; ++dg) {
                    if (!df && !db && !dg) continue;
                    if (db && centre.type != 0) continue;
                    FitBand band = centre;
                    band.freq += df;
                    band.bandwidthStep += db;
                    band.gainStep += dg;
                    improved |= Try(s, Held(band));
                }
        if (m_bands[s].type != 0) {
            FitBand band = m_bands[s];
            band.slope = 1 - band.slope;
            improved |= Try(s, band);
        }
        return improved;
    }

    // The deviation from the target with the offset taken out, smoothed over 1/6 octave.
    std::vector<double> SmoothedDeviation() const
    {
        const int first = m_range.first, count = m_range.second - m_range.first;
        double mean = 0;
        for (int i = 0; i < count; ++i)
            mean += m_sum[static_cast<size_t>(first + i)];
        mean /= count;
        std::vector<double> smoothed(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            double sum = 0;
            int n = 0;
            for (int k = std::max(0, i - 2); k <= std::min(count - 1, i + 2); ++k, ++n)
                sum += m_sum[static_cast<size_t>(first + k)] - mean;
            smoothed[static_cast<size_t>(i)] = sum / n;
        }
        return smoothed;
    }

    // A new band at the largest deviation it may correct: the local extremes of the deviation,
    // largest first, until one is worth a band; false when none of the first few is.
    bool PlaceBand(size_t s)
    {
        const std::vector<double> deviation = SmoothedDeviation();
        const int count = static_cast<int>(deviation.size());
        const bool boosts = m_limits.maxGainStep > kOffStep;
        const auto at = [&](int i) { return deviation[static_cast<size_t>(i)]; };
        // What a band can correct there: a dip no deeper than the boost limit, so that a deep
        // notch does not draw band after band that may only lift it by the limit.
        const double maxBoost = (m_limits.maxGainStep - kOffStep) * 0.1;
        const auto correctable = [&](int i) {
            return at(i) > 0 ? at(i) : std::min(-at(i), maxBoost);
        };
        std::vector<int> peaks;
        for (int i = 0; i < count; ++i) {
            const bool extreme = (i == 0 || std::abs(at(i)) >= std::abs(at(i - 1))) &&
                                 (i + 1 == count || std::abs(at(i)) >= std::abs(at(i + 1)));
            if (extreme && (at(i) > 0 || boosts)) peaks.push_back(i);
        }
        std::sort(peaks.begin(), peaks.end(),
                  [&](int a, int b) { return correctable(a) > correctable(b); });
        constexpr size_t kTries = 4;
        for (size_t k = 0; k < peaks.size() && k < kTries; ++k)
            if (PlaceBandAt(s, deviation, peaks[k])) return true;
        return false;
    }

    bool PlaceBandAt(size_t s, const std::vector<double>& deviation, int peak)
    {
        const double height = deviation[static_cast<size_t>(peak)];
        // Half-height width, in grid points (1/24 octave each).
        int left = peak, right = peak;
        const auto above = [&](int i) {
            return deviation[static_cast<size_t>(i)] * height > height * height / 2;
        };
        while (left > 0 && above(left - 1))
            --left;
        while (right + 1 < static_cast<int>(deviation.size()) && above(right + 1))
            ++right;
        const double width = (right - left + 1) / 24.0;
        FitBand start;
        start.freq =
            static_cast<int>(std::lround(kGridFreqs[static_cast<size_t>(m_range.first + peak)]));
        start.gainStep = kOffStep - static_cast<int>(std::lround(height * 10));
        start.bandwidthStep = static_cast<int>(std::lround((width / 2 - 0.05) / 0.01));
        start = Held(start);
        if (start.gainStep == kOffStep) return false;

        const double before = m_cost;
        const FitBand previous = m_bands[s];
        const Response previousResponse = m_responses[s];
        std::vector<FitBand> candidates{start};
        if (m_options.shelves) {
            for (int type : {1, 2}) {
                FitBand shelf = start;
                shelf.type = type;
                candidates.push_back(shelf);
            }
        }
        FitBand best = previous;
        Response bestResponse = previousResponse;
        double bestCost = before;
        for (const FitBand& candidate : candidates) {
            // Each candidate starts from the band switched off.
            Accept(s, previous, previousResponse, before);
            // A boost where the other bands already boost starts lower, or not at all.
            FitBand start = candidate;
            Response response = m_math.Of(start);
            while (!WithinBoost(s, response) && start.gainStep > kOffStep + 1) {
                start.gainStep = kOffStep + (start.gainStep - kOffStep) / 2;
                response = m_math.Of(start);
            }
            if (!WithinBoost(s, response)) continue;
            Accept(s, start, response, CostWith(s, response));
            Refine(s);
            if (m_cost < bestCost) {
                best = m_bands[s];
                bestResponse = m_responses[s];
                bestCost = m_cost;
            }
        }
        Accept(s, best, bestResponse, bestCost);
        if (before - bestCost >= kWorthwhileDb && best.Active()) return true;
        Accept(s, previous, previousResponse, before);
        return false;
    }

    const FitOptions& m_options;
    std::pair<int, int> m_range;
    Limits m_limits{};
    BandMath m_math;
    GridCurve m_sum{};   // predicted minus target, inside the range
    GridCurve m_boost{}; // the fitted bands' summed response
    std::array<FitBand, kFitBands> m_bands{};
    std::array<Response, kFitBands> m_responses{};
    double m_cost = 0;
};

} // namespace

std::pair<int, int> GridRange(double lowHz, double highHz)
{
    int first = kGridCount, last = 0;
    for (int i = 0; i < kGridCount; ++i) {
        const double f = kGridFreqs[static_cast<size_t>(i)];
        if (f >= lowHz && f <= highHz) {
            first = std::min(first, i);
            last = i + 1;
        }
    }
    return first < last ? std::pair{first, last} : std::pair{0, 0};
}

std::string FitOptionsProblem(const FitOptions& options)
{
    const auto [first, last] = GridRange(options.lowHz, options.highHz);
    if (!(options.lowHz < options.highHz) || last - first < 10)
        return "the range holds " + std::to_string(std::max(0, last - first)) +
               " grid points; a fit needs at least 10 (about 1/2 octave)";
    if (!(options.maxBoostDb >= 0 && options.maxBoostDb <= 15))
        return "the largest boost is 0 to 15 dB";
    if (std::none_of(options.allowed.begin(), options.allowed.end(), [](bool b) { return b; }))
        return "no band to fit";
    return {};
}

GridCurve ChannelResponse(const CEQ& channel, const std::array<FitBand, kFitBands>& bands,
                          const std::array<bool, kFitBands>& replaced, double gainDb)
{
    GridCurve sum;
    sum.fill(gainDb);
    BandMath math;
    for (int s = 0; s < channel.Count(); ++s) {
        const bool fitted = s < kFitBands && replaced[static_cast<size_t>(s)];
        const Response& response =
            fitted ? math.Of(bands[static_cast<size_t>(s)]) : channel.Section(s).ResponseDb();
        for (size_t i = 0; i < kGridCount; ++i)
            sum[i] += response[i];
    }
    return sum;
}

FitResidual Residual(const GridCurve& predicted, const GridCurve& target, double lowHz,
                     double highHz)
{
    const auto [first, last] = GridRange(lowHz, highHz);
    FitResidual residual;
    if (last <= first) return residual;
    double mean = 0;
    for (int i = first; i < last; ++i)
        mean += predicted[static_cast<size_t>(i)] - target[static_cast<size_t>(i)];
    mean /= last - first;
    double squares = 0;
    for (int i = first; i < last; ++i) {
        const double d = predicted[static_cast<size_t>(i)] - target[static_cast<size_t>(i)] - mean;
        squares += d * d;
        residual.largest = std::max(residual.largest, std::abs(d));
    }
    residual.rms = std::sqrt(squares / (last - first));
    return residual;
}

FitResult FitBands(const FitProblem& problem, const FitOptions& options)
{
    FitResult result;
    result.message = FitOptionsProblem(options);
    if (!problem.channel) result.message = "no channel";
    if (!result.message.empty()) return result;
    const CEQ& channel = *problem.channel;
    GridCurve before = ChannelResponse(channel, {}, {}, problem.gainDb);
    for (size_t i = 0; i < kGridCount; ++i)
        before[i] += problem.measured[i];
    result.before = Residual(before, problem.target, options.lowHz, options.highHz);

    Fitter fitter(problem, options);
    fitter.Run();
    // Bands that overlap are better moved together than one at a time: a quick search between
    // the steps, rounded and polished on them, replaces the result where it does better.
    const ContinuousFitResult between =
        FitBandsContinuous(problem, options, ContinuousSearch::quick);
    Fitter polished(problem, options);
    polished.StartFrom(between.steps);
    polished.Polish();
    const Fitter& better = polished.Cost() < fitter.Cost() ? polished : fitter;
    result.bands = better.Bands();
    result.evaluations = fitter.Evaluations() + between.evaluations + polished.Evaluations();
    result.predicted = ChannelResponse(channel, result.bands, options.allowed, problem.gainDb);
    for (size_t i = 0; i < kGridCount; ++i)
        result.predicted[i] += problem.measured[i];
    result.after = Residual(result.predicted, problem.target, options.lowHz, options.highHz);
    result.ok = true;
    return result;
}
