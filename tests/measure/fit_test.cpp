/*
 * Tests the stepped EQ band fit and the continuous fit used as its yardstick. Measurements are
 * built by reversing a known set of bands, with optional seeded noise, so the result can be
 * compared with the bands and with the residual the noise alone would leave. Each test builds a
 * channel, points a FitProblem at it and runs FitBands or FitBandsContinuous with the case's range
 * and boost limit. The results are checked against the noise floor, the continuous result, the
 * gain, frequency and bandwidth step limits, and the combined boost of the channel.
 */
#include "measure/ContinuousFit.h"
#include "measure/EqFit.h"
#include "support/FitCases.h"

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
    // Only the first bands.size() slots are marked used; the rest stay default and unused.
    CEQ eq;
    eq.Build(true, kFitBands);
    std::array<FitBand, kFitBands> set{};
    std::array<bool, kFitBands> used{};
    for (size_t k = 0; k < bands.size(); ++k) {
        set[k] = bands[k];
        used[k] = true;
    }
    const GridCurve response = ChannelResponse(eq, set, used, 0);
    // The fixed seed makes the noise, and so each fit, the same on every run.
    std::mt19937 random(20261213);
    std::normal_distribution<double> normal(0, noiseDb);
    GridCurve measured{};
    for (size_t i = 0; i < kGridCount; ++i) {
        // The noise is returned through the parameter so the caller can compute the floor it
        // leaves; with noiseDb 0 it is all zeros and the generator is never drawn.
        noise[i] = noiseDb > 0 ? normal(random) : 0;
        // The measurement is the inverse of the bands, so the bands themselves are the fit that
        // flattens it.
        measured[i] = -response[i] + noise[i];
    }
    return measured;
}

using fitcases::Peq;

// For example, 1000 Hz against 1059 Hz is about 0.083 octave, just inside the 1/12 octave used
// below.
double OctavesBetween(double a, double b)
{
    return std::abs(std::log2(a / b));
}

// The problem stores only a pointer to channel, so the channel must outlive the problem.
FitProblem ProblemOf(const fitcases::Case& c, const CEQ& channel, GridCurve& noise)
{
    FitProblem problem;
    problem.measured = fitcases::Measured(c, noise);
    problem.channel = &channel;
    return problem;
}

FitOptions OptionsOf(const fitcases::Case& c)
{
    FitOptions options;
    options.lowHz = c.lowHz;
    options.highHz = c.highHz;
    options.maxBoostDb = c.maxBoost;
    return options;
}

TEST(EqFit, RecoversKnownBandsToTheNoiseFloor)
{
    for (const fitcases::Case& c : fitcases::SyntheticCases()) {
        SCOPED_TRACE(c.name);
        GridCurve noise{};
        CEQ channel;
        channel.Build(false, 8);
        const FitProblem problem = ProblemOf(c, channel, noise);
        const FitResult result = FitBands(problem, OptionsOf(c));
        ASSERT_TRUE(result.ok) << result.message;
        // The floor is the residual the noise alone leaves over the case's range; the fit must
        // come within 0.1 dB of it.
        const double floor = Residual(noise, problem.target, c.lowHz, c.highHz).rms;
        EXPECT_LE(result.after.rms, floor + 0.1) << "noise floor " << floor;
        EXPECT_GT(result.before.rms, result.after.rms + 1);
        EXPECT_LE(result.after.largest, result.before.largest);
        // The bands are at least an octave apart: each must come back near its frequency.
        for (const FitBand& known : c.bands) {
            // The start value of 99 octaves fails the check when no band of the same kind was
            // found.
            double nearest = 99;
            for (const FitBand& found : result.bands)
                if (found.Active() && (found.gainStep > 300) == (known.gainStep > 300))
                    nearest = std::min(nearest, OctavesBetween(found.freq, known.freq));
            EXPECT_LE(nearest, 1.0 / 12) << "band at " << known.freq << " Hz";
        }
    }
}

// The yardstick below: between the steps it finds known bands down to the noise, and rounded
// onto the steps it stays there.
TEST(ContinuousFit, ReachesTheNoiseFloorOnKnownBands)
{
    for (const fitcases::Case& c : fitcases::SyntheticCases()) {
        SCOPED_TRACE(c.name);
        GridCurve noise{};
        CEQ channel;
        channel.Build(false, 8);
        const FitProblem problem = ProblemOf(c, channel, noise);
        const ContinuousFitResult result = FitBandsContinuous(problem, OptionsOf(c));
        ASSERT_TRUE(result.ok) << result.message;
        const double floor = Residual(noise, problem.target, c.lowHz, c.highHz).rms;
        // The continuous result may sit 0.05 dB over the floor, and rounded onto the steps 0.1 dB.
        EXPECT_LE(result.continuous.rms, floor + 0.05);
        EXPECT_LE(result.quantised.rms, floor + 0.1);
    }
}

// Rooms with modes narrower than any band and notches deeper than any boost: the fit on the
// steps comes within 20 % of a continuous optimiser's result rounded onto the steps, and the
// bands together boost nowhere above the limit.
TEST(EqFit, RoomsComeCloseToTheContinuousOptimum)
{
    for (const fitcases::Case& c : fitcases::RoomCases()) {
        SCOPED_TRACE(c.name);
        GridCurve noise{};
        CEQ channel;
        channel.Build(false, 8);
        const FitProblem problem = ProblemOf(c, channel, noise);
        const FitOptions options = OptionsOf(c);
        const FitResult stepped = FitBands(problem, options);
        const ContinuousFitResult continuous = FitBandsContinuous(problem, options);
        ASSERT_TRUE(stepped.ok && continuous.ok);
        // The stepped fit may leave at most 20 % more residual than the continuous result rounded
        // onto the steps.
        EXPECT_LE(stepped.after.rms, 1.2 * continuous.quantised.rms)
            << "continuous " << continuous.continuous.rms;
        EXPECT_LT(stepped.after.rms, 0.7 * stepped.before.rms);
        const GridCurve together = ChannelResponse(channel, stepped.bands, options.allowed, 0);
        // The 0.001 dB margin allows for rounding in the summed response.
        EXPECT_LE(*std::max_element(together.begin(), together.end()), c.maxBoost + 0.001);
        // The yardstick keeps to the same limits once rounded.
        const GridCurve rounded = ChannelResponse(channel, continuous.steps, options.allowed, 0);
        EXPECT_LE(*std::max_element(rounded.begin(), rounded.end()), c.maxBoost + 0.001);
        EXPECT_LE(continuous.continuous.rms, continuous.quantised.rms + 0.05);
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
            // The gain steps are a tenth of a dB each, so a 3 dB limit allows kEqGainStepZeroDb +
            // 30.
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
    // Slot 0 is fixed at 1000 Hz with gain step 240, that is 300 - 60, or -6 dB.
    channel[0].ApplyPackedBand(300 - 60, 1000, 20, 1, 0); // cancels the peak at 1 kHz already
    channel.HighPass().SetFreq(30);
    problem.channel = &channel;
    // The channel gain of -3 dB must show up in the prediction, like the fixed band and the 30 Hz
    // high-pass.
    problem.gainDb = -3;
    FitOptions options;
    // Only slots 1 and 2 may change, so the 100 Hz band has to land in one of them.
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
        // {true} allows only the first band, and {} allows none.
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
        // rfind at position 0 checks that the message begins with the expected text.
        EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << c.low << "-" << c.high << ": " << problem;
    }
}

} // namespace
