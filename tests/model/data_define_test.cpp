/*
 * Checks the value scales that turn a parameter's integer step into the text the program shows. It
 * also checks the Q table behind the bandwidth steps, the mapping from a typed Q back to a step,
 * and the count of identification characters that differ. Most expectations are table cases, so a
 * failure names the scale and the step that broke.
 */
#include "model/DataDefine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>

namespace {

struct TextCase
{
    const char* what;
    // A std::function lets every free step-to-text function with this signature share one table;
    // `what` only labels the failure output.
    std::function<std::string(int)> text;
    int step;
    const char* expected;
};

TEST(ValueScales, TextsOfSteps)
{
    // The pairs fix each scale's arithmetic. Gain shows (step − 400) / 10 dB, so 399 gives -0.1,
    // and EQ gain is (step − 300) / 10. Bandwidth is 0.05 + 0.01 × step, threshold is (step − 200)
    // / 10, and temperature is step − 50 °C with Fahrenheit in brackets. Attack climbs by 0.1 up
    // to step 6, then by whole units, so 106 gives 100. Release doubles from 2X, and steps 6 and
    // -1 give no text.
    const TextCase cases[] = {
        {"gain", GainText, 400, "0.0"},
        {"gain", GainText, 0, "-40.0"},
        {"gain", GainText, 520, "12.0"},
        {"gain", GainText, 399, "-0.1"},
        {"eq gain", EqGainText, 300, "0.0"},
        {"eq gain", EqGainText, 0, "-30.0"},
        {"eq gain", EqGainText, 450, "15.0"},
        {"eq gain", EqGainText, 301, "0.1"},
        {"freq", FreqText, 20000, "20000"},
        {"bandwidth", BandwidthText, 0, "0.05"},
        {"bandwidth", BandwidthText, 24, "0.29"},
        {"bandwidth", BandwidthText, 295, "3.00"},
        {"q", QText, 0, "28.852"},
        {"q", QText, 295, "0.404"},
        {"delay", DelayText, 0, "0.000"},
        {"delay", DelayText, 1, "0.021"},
        {"delay", DelayText, 475, "9.975"},
        {"delay", DelayText, 476, "10.0"},
        {"delay", DelayText, 1466, "1000.0"},
        {"threshold", ThresholdText, 400, "20"},
        {"threshold", ThresholdText, 0, "-20"},
        {"threshold", ThresholdText, 200, "0"},
        {"attack", AttackText, 0, "0.3"},
        {"attack", AttackText, 6, "0.9"},
        {"attack", AttackText, 7, "1"},
        {"attack", AttackText, 106, "100"},
        {"release", ReleaseText, 0, "2X"},
        {"release", ReleaseText, 3, "8X"},
        {"release", ReleaseText, 4, "16X"},
        {"release", ReleaseText, 5, "32X"},
        {"release", ReleaseText, 6, ""},
        {"release", ReleaseText, -1, ""},
        {"temperature", TemperatureText, 50, "0C(32F)"},
        {"temperature", TemperatureText, 71, "21C(70F)"},
        {"temperature", TemperatureText, 0, "-50C(-58F)"},
        {"temperature", TemperatureText, 200, "150C(302F)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.text(c.step), c.expected) << c.what << " step " << c.step;
    }
}

// Delay runs in 0.021 ms steps up to 475 (475 × 0.021 = 9.975 ms), then from 10 ms at step 476 in
// 1 ms steps: (1466 − 476) + 10 = 1000 ms. The loop demands a strict rise over the whole range,
// the seam included.
TEST(ValueScales, DelaySegmentsMeetAtStep476)
{
    EXPECT_NEAR(DelayMs(475), 9.975, 1e-12);
    EXPECT_DOUBLE_EQ(DelayMs(476), 10.0);
    EXPECT_DOUBLE_EQ(DelayMs(1466), 1000.0);
    for (int s = 1; s <= kDelayStepMax; ++s) {
        ASSERT_GT(DelayMs(s), DelayMs(s - 1)) << s;
    }
}

TEST(ValueScales, DelayAsDistance)
{
    struct Case
    {
        int step, temperature, unit;
        const char* expected;
    };
    // Distance is the speed of sound at the temperature step times the delay. At step 71 (21 °C),
    // 344 m/s × 10 ms gives 344.0 cm, or 11.3 ft. At step 50, 331.4 m/s × 1000 ms gives 33140.0
    // cm.
    const Case cases[] = {
        {476, 71, kDelayUnitCm, "344.0"},    {476, 71, kDelayUnitFt, "11.3"},
        {476, 71, kDelayUnitMs, "10.0"},     {475, 71, kDelayUnitMs, "9.975"},
        {1, 50, kDelayUnitCm, "0.696"}, // 331.4 m/s x 0.021 ms
        {1466, 50, kDelayUnitCm, "33140.0"}, {0, 71, kDelayUnitFt, "0.000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DelayDistanceText(c.step, c.temperature, c.unit), c.expected)
            << c.step << " at " << c.temperature << " unit " << c.unit;
    }
    EXPECT_DOUBLE_EQ(SpeedOfSound(71), 344.0);
}

TEST(QTable, EntriesFromTheFormulaRoundedAndFalling)
{
    const auto& q = QTable();
    EXPECT_DOUBLE_EQ(q[0], 28.852);
    EXPECT_DOUBLE_EQ(q[1], 24.043);
    EXPECT_DOUBLE_EQ(q[2], 20.608);
    EXPECT_DOUBLE_EQ(q[293], 0.408);
    EXPECT_DOUBLE_EQ(q[294], 0.406);
    EXPECT_DOUBLE_EQ(q[295], 0.404);
    // Besides falling, every entry must already be a whole number of thousandths, so the rounding
    // is done when the table is built.
    for (size_t i = 1; i < q.size(); ++i) {
        ASSERT_LE(q[i], q[i - 1]) << i;
        ASSERT_DOUBLE_EQ(q[i], std::round(q[i] * 1000.0) / 1000.0) << i;
    }
}

TEST(QTable, StepOfTypedQ)
{
    struct Case
    {
        double q;
        std::optional<int> step;
    };
    // The cases show StepOfQ picks the first entry strictly below the typed Q. For example, 28.0
    // gives 1 because q[1] = 24.043 is the first below it, and 0.407 gives 294 through q[294] =
    // 0.406. The smallest entry, 0.404, still gives 295. Values above q[0] or below q[295],
    // negatives and NaN give no step.
    const Case cases[] = {
        {28.9, std::nullopt}, {0.4, std::nullopt}, {-1.0, std::nullopt}, {28.852, 1},  {28.0, 1},
        {24.043, 2},          {0.404, 295},        {0.405, 295},         {0.406, 295}, {0.407, 294},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StepOfQ(c.q), c.step) << c.q;
    }
    // 1.0 selects the first step whose Q lies below 1.0.
    const auto step = StepOfQ(1.0);
    ASSERT_TRUE(step);
    EXPECT_LT(QOfStep(*step), 1.0);
    EXPECT_GE(QOfStep(*step - 1), 1.0);
    EXPECT_TRUE(!StepOfQ(std::nan("")));
}

TEST(ValueScales, EnumeratedTexts)
{
    EXPECT_EQ(PolarityText(1), "Pol+");
    EXPECT_EQ(PolarityText(0), "Pol-");
    EXPECT_EQ(SourceText(true), "On");
    EXPECT_EQ(SourceText(false), "Off");
    EXPECT_EQ(DelayUnitText(2), "ft");
    EXPECT_EQ(DelayUnitText(3), "");
    EXPECT_EQ(LedModeText(1), "20ms");
    EXPECT_EQ(GenTypeText(2), "Tones：");
    EXPECT_EQ(kIdentificationText.size(), 9u);
    EXPECT_EQ(kModelTexts[3], "4800");
}

TEST(Identification, DifferingPositionsAreCountedPerCharacterSent)
{
    // The ninth character is not compared; a foreign character is one position, though it
    // takes two bytes in memory.
    const std::pair<const char*, int> cases[] = {
        {"QZ_P_V1.0", 0},      {"QZ_P_V1.1", 0}, {"QZ_X_V2.0", 2},
        {"QZ_\u00e9_V1.0", 1}, {"QZ_P", 4},      {"", 8},
    };
    // Eight positions are compared, so "" counts all eight and "QZ_P" the four it lacks.
    for (const auto& [ident, mismatches] : cases)
        EXPECT_EQ(IdentificationMismatches(ident), mismatches) << ident;
}

} // namespace
