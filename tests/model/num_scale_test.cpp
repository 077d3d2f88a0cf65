/*
 * Tests how each number field's scale turns steps into shown text and typed text back into steps.
 * NumScale carries a kind, a step range, and for some kinds a step size, an offset and a
 * temperature. NumText renders a step. NumLeadingNumber reads the number at the front of a text.
 * NumAcceptedRange and NumOutOfRangeText give the value range and the refusal message.
 * NumCommitTyped settles a field when the operator leaves it, and NumReadQuietly reads a text
 * without reporting anything. The round-trip test ties these together: every text NumText shows
 * must commit back to the step it came from.
 */
#include "model/DataDefine.h"
#include "model/NumScale.h"

#include <gtest/gtest.h>

namespace {

// The scales the editors give their fields.
NumScale Scale(int kind, int minimum, int maximum, double stepSize = 0, double offset = 0,
               int temperature = kTemperatureDefault)
{
    // Designated initializers fill every field, and callers give only what a kind uses. For
    // kNumLinear the cases bear out value = step × stepSize − offset: kGain's step 400 gives 400 ×
    // 0.1 − 40 = 0.0, and step 520 gives 12.0.
    return {.kind = kind,
            .minimum = minimum,
            .maximum = maximum,
            .stepSize = stepSize,
            .offset = offset,
            .temperature = temperature};
}
// The three delay scales share one step range, so one step reads in each unit: step 476 shows
// "10.0" ms, "344.0" cm and "11.3" ft.
const NumScale kDelayMs = Scale(kNumDelayMs, 0, kDelayStepMax);
const NumScale kDelayCm = Scale(kNumDelayCm, 0, kDelayStepMax);
const NumScale kDelayFt = Scale(kNumDelayFt, 0, kDelayStepMax);
// Threshold steps are 0.1 apart around step 200, which shows 0.0. Step 140 shows −6.0 and step 400
// shows 20.0.
const NumScale kThreshold = Scale(kNumSigned, 0, kThresholdStepMax, 0.1);
const NumScale kInteger = Scale(kNumInteger, 0, 20000);
const NumScale kAttack = Scale(kNumAttack, 0, kAttackStepMax);
const NumScale kOwnerText = Scale(kNumOwnerText, 0, 100);
const NumScale kBandwidth = Scale(kNumBandwidth, 0, kBandwidthStepMax);
const NumScale kHighPass = Scale(kNumHighPass, kFreqMin, kFreqMax);
const NumScale kLowPass = Scale(kNumLowPass, kFreqMin, kFreqMax);
const NumScale kGain = Scale(kNumLinear, 0, kGainStepMax, 0.1, 40);
// Q runs backwards over its steps: step 0 shows the largest value, 28.852, and step 295 the
// smallest, 0.404.
const NumScale kQ = Scale(kNumQ, 0, kBandwidthStepMax);
const NumScale kTemperature = Scale(kNumTemperature, 0, kTemperatureMax);

TEST(NumScale, TextsOfSteps)
{
    struct Case
    {
        NumScale scale;
        int step;
        const char* text;
    };
    // With a temperature of 50 instead of the default, the centimetre text for step 476 falls from
    // "344.0" to "331.4". The distance text depends on the scale's temperature, while the
    // millisecond text does not.
    const Case cases[] = {
        {kDelayMs, 0, "0.000"},
        {kDelayMs, 238, "4.998"},
        {kDelayMs, 476, "10.0"},
        {kDelayMs, 1466, "1000.0"},
        {kDelayCm, 476, "344.0"},
        {kDelayCm, 1466, "34400.0"},
        {Scale(kNumDelayCm, 0, kDelayStepMax, 0, 0, 50), 476, "331.4"},
        {kDelayFt, 476, "11.3"},
        {kThreshold, 140, "-6.0"},
        {kThreshold, 200, "0.0"},
        {kThreshold, 400, "20.0"},
        {kInteger, 123, "123"},
        {kAttack, 4, "0.7"},
        {kAttack, 11, "5"},
        {kOwnerText, 5, ""},
        {kBandwidth, 1, "0.06"},
        {kBandwidth, 295, "3.00"},
        {kHighPass, 20, "20"},
        {kHighPass, 1000, "1000"},
        {kHighPass, 20000, "20000"},
        {kLowPass, 19999, "19999"},
        {kLowPass, 20000, "20000"},
        {kGain, 340, "-6.0"},
        {kGain, 400, "0.0"},
        {kGain, 520, "12.0"},
        {Scale(kNumLinear, 0, 400, 0.5, 10), 21, "0.5"},
        {kQ, 0, "28.852"},
        {kQ, 295, "0.404"},
        {kTemperature, 71, "21C(70F)"},
    };
    // The message names the kind and step, so a failing row can be found among the cases.
    for (const auto& c : cases)
        EXPECT_EQ(NumText(c.scale, c.step), c.text)
            << "kind " << c.scale.kind << " step " << c.step;
    // The owner-text field renders as "" and has no text of its own. The temperature field shows a
    // combined text such as "21C(70F)".
    EXPECT_FALSE(NumHasText(kNumOwnerText));
    EXPECT_TRUE(NumHasText(kNumTemperature));
}

TEST(NumScale, LeadingNumberReadsLikeTheCLibrary)
{
    struct Case
    {
        const char* text;
        double value;
    };
    // A leading number is read much as strtod reads one: leading blanks and a sign are allowed,
    // and trailing text such as " dB" is ignored. "nan" reads as 0, and "1,5" stops at the comma,
    // giving 1.
    const Case cases[] = {
        {"10.5", 10.5}, {"  -6.0 dB", -6.0}, {"+3", 3},      {"1e3", 1000}, {".5", 0.5},
        {"12abc", 12},  {"abc", 0},          {"", 0},        {"OFF", 0},    {"-", 0},
        {"nan", 0},     {"1,5", 1},          {"0.06", 0.06},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(NumLeadingNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(NumScale, AcceptedRanges)
{
    struct Case
    {
        NumScale scale;
        double low, high;
    };
    // Ranges are values, not steps. A linear scale whose minimum step is 100 starts at 100 × 0.1 −
    // 40 = −30. The feet top is 344 × 3.2808, and the Q range runs from its last table entry to
    // its first.
    const Case cases[] = {
        {kDelayMs, 0, 1000},
        {kDelayCm, 0, 34400},
        {kDelayFt, 0, 344 * 3.2808},
        {kThreshold, -20, 20},
        {kInteger, 0, 20000},
        {Scale(kNumInteger, 5, 100), 5, 100},
        {kAttack, 0.3, 100},
        {kBandwidth, 0.05, 3},
        {kHighPass, 20, 20000},
        {kGain, -40, 12},
        {Scale(kNumLinear, 100, 520, 0.1, 40), -30, 12},
        {kQ, 0.404, 28.852},
    };
    for (const auto& c : cases) {
        const auto range = NumAcceptedRange(c.scale);
        ASSERT_TRUE(range) << "kind " << c.scale.kind;
        EXPECT_NEAR(range->low, c.low, 1e-9) << "kind " << c.scale.kind;
        EXPECT_NEAR(range->high, c.high, 1e-9) << "kind " << c.scale.kind;
    }
    // Kinds that take no typed input have no accepted range.
    EXPECT_FALSE(NumAcceptedRange(kOwnerText));
    EXPECT_FALSE(NumAcceptedRange(kTemperature));
}

// A refused number names the range it may take, as the field writes its ends, with the unit.
TEST(NumScale, OutOfRangeMessageSaysTheRange)
{
    struct Case
    {
        NumScale scale;
        const char* message;
    };
    // The unit comes from the kind, yet an integer scale bounded by kFreqMin and kFreqMax still
    // reads in Hz. Ends are written as NumText would show them, so milliseconds show "0.000" and
    // "1000.0". Kinds without a range get the bare message.
    const Case cases[] = {
        {Scale(kNumInteger, kFreqMin, kFreqMax), "Out of Range: 20 to 20000 Hz"},
        {kHighPass, "Out of Range: 20 to 20000 Hz"},
        {kLowPass, "Out of Range: 20 to 20000 Hz"},
        {kDelayMs, "Out of Range: 0.000 to 1000.0 ms"},
        {kDelayCm, "Out of Range: 0.000 to 34400.0 cm"},
        {kThreshold, "Out of Range: -20.0 to 20.0 dBu"},
        {kAttack, "Out of Range: 0.3 to 100 ms"},
        {kBandwidth, "Out of Range: 0.05 to 3.00 Oct"},
        {kGain, "Out of Range: -40.0 to 12.0 dB"},
        {Scale(kNumLinear, 0, kEqGainStepMax, 0.1, 30), "Out of Range: -30.0 to 15.0 dB"},
        // The top of the Q table is its first entry, not the step a typed 28.852 selects.
        {kQ, "Out of Range: 0.404 to 28.852"},
        {kTemperature, "Out of Range"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumOutOfRangeText(c.scale), c.message) << "kind " << c.scale.kind;
}

// Leaving the field after typing.
TEST(NumScale, TypedTextBecomesAStep)
{
    struct Case
    {
        NumScale scale;
        int current;
        const char* text;
        int step;
        bool outOfRange = false;
        bool windowBox = false;
    };
    // q1 is the step that a typed Q of 1.0 selects. The checks after the loop pin it as the first
    // step whose Q falls below 1.0.
    const int q1 = *StepOfQ(1.0);
    // Out-of-range values clamp to the nearest end and set outOfRange. Text with no number reads
    // as 0, so gain "abc" becomes step 400, whose value is 0.0. Threshold "−6.05" lands on step
    // 139, not 140. An attack value that falls between two shown attack values, such as 0.95,
    // keeps the current step 20. In these rows windowBox is expected only when an integer or
    // low-pass value goes over the top, and never for high-pass.
    const Case cases[] = {
        {kDelayMs, 0, "10.5", 476},
        {kDelayMs, 0, "11", 477},
        {kDelayMs, 0, "9.99", 476},
        {kDelayMs, 0, "5", 238},
        {kDelayMs, 0, "1000", 1466},
        {kDelayMs, 0, "10.5ms", 476},
        {kDelayMs, 0, "abc", 0},
        {kDelayMs, 5, "1000.5", 1466, true},
        {kDelayMs, 5, "-1", 0, true},
        {Scale(kNumDelayMs, 10, 1000), 500, "-1", 10, true},
        {kDelayCm, 0, "344.0", 476},
        {kDelayCm, 0, "34400", 1466},
        {kDelayCm, 0, "34400.1", 1466, true},
        {kDelayCm, 9, "-3", 0, true},
        {kDelayFt, 0, "11.3", 476},
        {kDelayFt, 0, "2000", 1466, true},
        {kThreshold, 0, "-6.0", 140},
        {kThreshold, 0, "20", 400},
        {kThreshold, 0, "-20", 0},
        {kThreshold, 0, "-6.05", 139},
        {kThreshold, 0, "25", 400, true},
        {kThreshold, 0, "-25", 0, true},
        {kInteger, 0, "123.9", 123},
        {kInteger, 0, "20001", 20000, true, true},
        {kInteger, 7, "-5", 0, true},
        {Scale(kNumInteger, 0, 100), 7, "500", 100, true, true},
        {kAttack, 0, "0.7", 4},
        {kAttack, 0, "5", 11},
        {kAttack, 0, "0.3", 0},
        {kAttack, 0, "1", 7},
        {kAttack, 0, "100", 106},
        {kAttack, 20, "0.95", 20},
        {kAttack, 20, "0.2", 0, true},
        {kAttack, 20, "101", 106, true},
        {kBandwidth, 0, "0.06", 1},
        {kBandwidth, 0, "3", 295},
        {kBandwidth, 9, "3.5", 295, true},
        {kBandwidth, 9, "0.01", 0, true},
        {kHighPass, 100, "1000", 1000},
        {kHighPass, 100, "19", 20, true},
        {kHighPass, 100, "30000", 20000, true},
        {kLowPass, 100, "30000", 20000, true, true},
        {kLowPass, 100, "10", 20, true},
        {kGain, 0, "-6.0", 340},
        {kGain, 0, "0", 400},
        {kGain, 0, "12", 520},
        {kGain, 0, "-39.7", 3},
        {kGain, 0, "13", 520, true},
        {kGain, 0, "-41", 0, true},
        {kGain, 0, "abc", 400},
        {Scale(kNumLinear, 100, 520, 0.1, 40), 300, "-35", 100, true},
        {kQ, 0, "1.0", q1},
        {kQ, 0, "28.852", 1},
        {kQ, 0, "0.404", 295},
        {kQ, 50, "30", 1, true},
        {kQ, 50, "0.3", 295, true},
    };
    for (const auto& c : cases) {
        const auto commit = NumCommitTyped(c.scale, c.current, c.text);
        const auto where = testing::Message() << "kind " << c.scale.kind << " \"" << c.text << '"';
        EXPECT_EQ(commit.step, c.step) << where;
        EXPECT_EQ(commit.outOfRange, c.outOfRange) << where;
        EXPECT_EQ(commit.windowBox, c.windowBox) << where;
        EXPECT_TRUE(commit.committed) << where;
        // Of all these kinds, only the centimetre and feet delay fields are expected to ask for
        // the modified flag to be cleared.
        EXPECT_EQ(commit.clearModified, c.scale.kind == kNumDelayCm || c.scale.kind == kNumDelayFt)
            << where;
    }
    // These two checks pin down what StepOfQ(1.0) means, so a change in how typed Q rounds shows
    // up here.
    EXPECT_LT(QOfStep(q1), 1.0);
    EXPECT_GE(QOfStep(q1 - 1), 1.0);
}

TEST(NumScale, LeavingAnUntouchedFieldOrOff)
{
    struct Case
    {
        NumScale scale;
        int current;
        const char* text;
        bool modified;
        int step;
        bool committed;
    };
    // An unmodified integer field still moves to the step of its text, 77, yet reports committed
    // false. The step and the committed flag are separate results.
    const Case cases[] = {
        // "OFF" leaves the integer and frequency fields as they are.
        {kInteger, 7, "OFF", true, 7, false},
        {kHighPass, 700, "OFF", true, 700, false},
        {kLowPass, 700, "OFF", true, 700, false},
        // Elsewhere it is text that is no number.
        {kGain, 7, "OFF", true, 400, true},
        // Untouched delay fields do nothing, even with an odd text.
        {kDelayMs, 7, "5000", false, 7, false},
        {kDelayCm, 7, "5", false, 7, false},
        // Integer fields take their text at once.
        {kInteger, 7, "77", false, 77, false},
        {kHighPass, 700, "30000", false, 20000, false},
        // The others keep their step until the operator types.
        {kGain, 7, "-6.0", false, 7, false},
        {kQ, 7, "1.0", false, 7, false},
        // No typed input at all.
        {kOwnerText, 7, "50", true, 7, false},
        {kTemperature, 7, "50", true, 7, false},
    };
    for (const auto& c : cases) {
        const auto commit = NumCommitTyped(c.scale, c.current, c.text, c.modified);
        const auto where = testing::Message() << "kind " << c.scale.kind << " \"" << c.text << '"';
        EXPECT_EQ(commit.step, c.step) << where;
        EXPECT_EQ(commit.committed, c.committed) << where;
    }
}

// Every text a field shows reads back as its own step (the Q table aside: a typed table value
// selects the next step, and the feet texts above 10 ms are coarser than the steps).
TEST(NumScale, ShownTextsReadBackAsTheirSteps)
{
    struct Case
    {
        NumScale scale;
        int last;
    };
    // Centimetre scales at temperatures 0 and 100 must also round-trip. Feet are walked only up to
    // kDelayFineStepMax.
    const Case cases[] = {
        {kDelayMs, kDelayStepMax},
        {kDelayCm, kDelayStepMax},
        {Scale(kNumDelayCm, 0, kDelayStepMax, 0, 0, 0), kDelayStepMax},
        {Scale(kNumDelayCm, 0, kDelayStepMax, 0, 0, 100), kDelayStepMax},
        {kDelayFt, kDelayFineStepMax},
        {kThreshold, kThresholdStepMax},
        {Scale(kNumSigned, 0, 450, 0.1), 450},
        {Scale(kNumSigned, 0, 48, 0.5), 48},
        {kInteger, 20000},
        {kAttack, kAttackStepMax},
        {kBandwidth, kBandwidthStepMax},
        {kHighPass, kFreqMax},
        {kLowPass, kFreqMax},
        {kGain, kGainStepMax},
        {Scale(kNumLinear, 0, kEqGainStepMax, 0.1, 30), kEqGainStepMax},
        {Scale(kNumLinear, 0, kThresholdStepMax, 0.1, 20), kThresholdStepMax},
    };
    for (const auto& c : cases) {
        // Each text is committed from the scale's minimum, so a commit that kept the current step
        // would fail every step except the first.
        for (int step = c.scale.minimum; step <= c.last; ++step) {
            const auto text = NumText(c.scale, step);
            const auto commit = NumCommitTyped(c.scale, c.scale.minimum, text);
            ASSERT_EQ(commit.step, step) << "kind " << c.scale.kind << " \"" << text << '"';
            ASSERT_FALSE(commit.outOfRange) << "kind " << c.scale.kind << " \"" << text << '"';
            const auto quiet = NumReadQuietly(c.scale, text);
            // High-pass and low-pass are never read quietly (see the next test), so only their
            // commit is checked.
            if (c.scale.kind != kNumHighPass && c.scale.kind != kNumLowPass) {
                ASSERT_EQ(quiet.step, step) << "kind " << c.scale.kind << " \"" << text << '"';
            }
        }
    }
}

TEST(NumScale, QuietReadingIgnoresRefusedValues)
{
    struct Case
    {
        NumScale scale;
        const char* text;
        std::optional<int> step;
        bool tell = false;
    };
    // A refused or unmatched value gives no step at all rather than a clamped one, as with "1001"
    // ms or attack "0.95". Among these rows, only Q "30" also asks for the out-of-range notice.
    const Case cases[] = {
        {kDelayMs, "10.5", 476},
        {kDelayMs, "1001", std::nullopt},
        {kDelayCm, "40000", std::nullopt},
        {kInteger, "20001", std::nullopt},
        {kInteger, "33", 33},
        {kAttack, "0.95", std::nullopt},
        {kAttack, "0.7", 4},
        {kGain, "-6", 340},
        {kGain, "13", std::nullopt},
        {kQ, "1.0", *StepOfQ(1.0)},
        {kQ, "30", std::nullopt, true},
        // Not read this way.
        {kHighPass, "1000", std::nullopt},
        {kLowPass, "1000", std::nullopt},
        {kOwnerText, "5", std::nullopt},
        {kTemperature, "5", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto quiet = NumReadQuietly(c.scale, c.text);
        EXPECT_EQ(quiet.step, c.step) << "kind " << c.scale.kind << " \"" << c.text << '"';
        EXPECT_EQ(quiet.tellOutOfRange, c.tell) << "kind " << c.scale.kind;
    }
}

} // namespace
