#include "measure/EqFit.h"

#include "model/DataDefine.h"
#include "response/EQ.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

// A measurement made by this program's own math: a flat target minus the given bands (each on
// the processor's steps), plus fixed-seed noise of 0.5 dB standard deviation.
GridCurve Synthetic(const std::vector<FitBand>& bands, double noiseDb, GridCurve& noise)
{
    CEQ eq;
    eq.Build(true, kFitBands);
    std::array<FitBand, kFitBands> set{};
    std::array<bool, kFitBands> used{};
    for (size_t k = 0; k < bands.size(); ++k) {
        set[k] = bands[k];
        used[k] = true;
    }
    const GridCurve response = ChannelResponse(eq, set, used, 0);
    std::mt19937 random(20261213);
    std::normal_distribution<double> normal(0, noiseDb);
    GridCurve measured{};
    for (size_t i = 0; i < kGridCount; ++i) {
        noise[i] = noiseDb > 0 ? normal(random) : 0;
        measured[i] = -response[i] + noise[i];
    }
    return measured;
}

FitBand Peq(int freq, int bandwidthStep, double gainDb)
{
    return {.type = 0,
            .freq = freq,
            .bandwidthStep = bandwidthStep,
            .gainStep = kEqGainStepZeroDb + static_cast<int>(std::lround(gainDb * 10)),
            .slope = 1};
}

struct RecoveryCase
{
    const char* name;
    std::vector<FitBand> bands;
    double lowHz, highHz, maxBoost;
};

// Bands at least an octave apart are unambiguous: each must come back near its frequency.
const RecoveryCase kRecoveryCases[] = {
    {"six cuts over the whole range",
     {Peq(40, 20, -8), Peq(110, 15, -6), Peq(350, 30, -5), Peq(1200, 20, -7), Peq(4000, 30, -6),
      Peq(12000, 20, -5)},
     20,
     20000,
     3},
    {"room modes below 400 Hz",
     {Peq(45, 10, -9), Peq(90, 8, -7.5), Peq(180, 15, -6), Peq(350, 25, -4)},
     30,
     500,
     3},
    {"cuts and boosts within a larger limit",
     {Peq(60, 30, 5), Peq(250, 30, -10), Peq(1000, 30, 4), Peq(4000, 40, -8), Peq(12000, 30, 5)},
     20,
     20000,
     8},
};

double OctavesBetween(double a, double b)
{
    return std::abs(std::log2(a / b));
}

TEST(EqFit, RecoversKnownBandsToTheNoiseFloor)
{
    for (const RecoveryCase& c : kRecoveryCases) {
        SCOPED_TRACE(c.name);
        GridCurve noise{};
        FitProblem problem;
        problem.measured = Synthetic(c.bands, 0.5, noise);
        CEQ channel;
        channel.Build(false, 8);
        problem.channel = &channel;
        FitOptions options;
        options.lowHz = c.lowHz;
        options.highHz = c.highHz;
        options.maxBoostDb = c.maxBoost;
        const FitResult result = FitBands(problem, options);
        ASSERT_TRUE(result.ok) << result.message;
        const double floor = Residual(noise, problem.target, c.lowHz, c.highHz).rms;
        EXPECT_LE(result.after.rms, floor + 0.1) << "noise floor " << floor;
        EXPECT_GT(result.before.rms, result.after.rms + 1);
        EXPECT_LE(result.after.largest, result.before.largest);
        for (const FitBand& known : c.bands) {
            double nearest = 99;
            for (const FitBand& found : result.bands)
                if (found.Active() && (found.gainStep > 300) == (known.gainStep > 300))
                    nearest = std::min(nearest, OctavesBetween(found.freq, known.freq));
            EXPECT_LE(nearest, 1.0 / 12) << "band at " << known.freq << " Hz";
        }
    }
}

TEST(EqFit, KeepsEveryBandOnTheStepsAndWithinTheBoostLimit)
{
    // A deep notch asks for a large boost; narrow peaks for cuts.
    GridCurve noise{};
    FitProblem problem;
    problem.measured = Synthetic({Peq(200, 10, 15), Peq(80, 5, -12), Peq(700, 20, -9)}, 0, noise);
    CEQ channel;
    channel.Build(true, kFitBands);
    problem.channel = &channel;
    for (const double limit : {0.0, 3.0, 6.0}) {
        SCOPED_TRACE(limit);
        FitOptions options;
        options.lowHz = 40;
        options.highHz = 1000;
        options.maxBoostDb = limit;
        const FitResult result = FitBands(problem, options);
        ASSERT_TRUE(result.ok);
        for (const FitBand& band : result.bands) {
            EXPECT_LE(band.gainStep, kEqGainStepZeroDb + std::lround(limit * 10));
            EXPECT_GE(band.gainStep, 0);
            EXPECT_GE(band.freq, 40);
            EXPECT_LE(band.freq, 1000);
            EXPECT_GE(band.bandwidthStep, 0);
            EXPECT_LE(band.bandwidthStep, kBandwidthStepMax);
        }
        EXPECT_LT(result.after.rms, result.before.rms);
        // Nor do the bands pile their boosts up.
        const GridCurve together = ChannelResponse(channel, result.bands, options.allowed, 0);
        EXPECT_LE(*std::max_element(together.begin(), together.end()), limit + 0.001);
    }
}

TEST(EqFit, LeavesBandsItMayNotChangeAndCountsThemInThePrediction)
{
    GridCurve noise{};
    FitProblem problem;
    problem.measured = Synthetic({Peq(100, 20, -6), Peq(1000, 20, -6)}, 0, noise);
    CEQ channel;
    channel.Build(false, 8);
    channel[0].ApplyPackedBand(300 - 60, 1000, 20, 1, 0); // cancels the peak at 1 kHz already
    channel.HighPass().SetFreq(30);
    problem.channel = &channel;
    problem.gainDb = -3;
    FitOptions options;
    options.allowed = {false, true, true, false, false, false};
    const FitResult result = FitBands(problem, options);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.bands[0].freq, 1000);
    EXPECT_EQ(result.bands[0].gainStep, 240);
    for (size_t s : {3u, 4u, 5u})
        EXPECT_FALSE(result.bands[s].Active());
    const bool foundLow = (result.bands[1].Active() && std::abs(result.bands[1].freq - 100) < 6) ||
                          (result.bands[2].Active() && std::abs(result.bands[2].freq - 100) < 6);
    EXPECT_TRUE(foundLow);
    // The prediction is the measurement plus the whole channel with the fitted bands.
    const GridCurve response = ChannelResponse(channel, result.bands, options.allowed, -3);
    for (size_t i = 0; i < kGridCount; ++i)
        EXPECT_NEAR(result.predicted[i], problem.measured[i] + response[i], 1e-9);
}

TEST(EqFit, ShelvesWhereAllowed)
{
    GridCurve noise{};
    FitProblem problem;
    problem.measured = Synthetic(
        {{.type = 2, .freq = 3000, .bandwidthStep = 0, .gainStep = 240, .slope = 1}}, 0, noise);
    CEQ channel;
    channel.Build(true, kFitBands);
    problem.channel = &channel;
    FitOptions options;
    options.lowHz = 200;
    options.shelves = true;
    const FitResult result = FitBands(problem, options);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.bands[0].type, 2);
    EXPECT_LT(result.after.rms, 0.1);
}

TEST(EqFit, RefusesOptionsItCannotFitWith)
{
    struct Case
    {
        double low, high, boost;
        std::array<bool, kFitBands> allowed;
        const char* problem;
    };
    const Case cases[] = {
        {100, 120, 3, {true}, "the range holds"},
        {400, 40, 3, {true}, "the range holds"},
        {40, 400, -1, {true}, "the largest boost"},
        {40, 400, 15.5, {true}, "the largest boost"},
        {40, 400, 3, {}, "no band"},
        {40, 400, 15, {true}, ""},
        {40, 400, 0, {true}, ""},
    };
    for (const Case& c : cases) {
        FitOptions options;
        options.lowHz = c.low;
        options.highHz = c.high;
        options.maxBoostDb = c.boost;
        options.allowed = c.allowed;
        const std::string problem = FitOptionsProblem(options);
        EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << c.low << "-" << c.high << ": " << problem;
    }
}

} // namespace
