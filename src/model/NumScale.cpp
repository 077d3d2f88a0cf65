#include "model/NumScale.h"

#include "model/DataDefine.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

// The highest value the integer and frequency kinds accept.
constexpr double kIntegerTypedMax = 20000;
// A typed delay above this many milliseconds lands on the 1 ms segment of the scale.
constexpr double kDelayFineLimitMs = 9.996;
constexpr double kFeetPerMetre = 3.2808;

std::string Format(const char* format, double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

std::string FormatInt(int value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%d", value);
    return buffer;
}

// Whole part of a finite or infinite double, held to the int range.
int WholePart(double value)
{
    if (std::isnan(value)) return 0;
    return static_cast<int>(std::clamp(std::trunc(value), double(INT_MIN), double(INT_MAX)));
}

// The whole part of a quotient of typed decimals: a quotient a rounding error short of a whole
// number is that number, so that every shown text reads back as its own step.
int WholePartOfQuotient(double value)
{
    const double nearest = std::round(value);
    return WholePart(std::abs(value - nearest) < 1e-6 ? nearest : value);
}

int Nearest(double value)
{
    return WholePart(std::round(value));
}

int HoldToRange(const NumScale& scale, int step)
{
    if (scale.minimum > scale.maximum) return step;
    return std::clamp(step, scale.minimum, scale.maximum);
}

int HalfRange(const NumScale& scale)
{
    return scale.maximum / 2;
}

// --- Texts -------------------------------------------------------------------------------------

std::string DelayMsText(const NumScale&, int step)
{
    return DelayText(step);
}
std::string DelayCmText(const NumScale& scale, int step)
{
    return DelayDistanceText(step, scale.temperature, kDelayUnitCm);
}
std::string DelayFtText(const NumScale& scale, int step)
{
    return DelayDistanceText(step, scale.temperature, kDelayUnitFt);
}
std::string SignedText(const NumScale& scale, int step)
{
    return Format("%0.1f", (step - HalfRange(scale)) * scale.stepSize);
}
std::string IntegerText(const NumScale&, int step)
{
    return FormatInt(step);
}
std::string AttackStepText(const NumScale&, int step)
{
    return AttackText(step);
}
std::string BandwidthStepText(const NumScale&, int step)
{
    return Format("%0.2f", BandwidthOctaves(step));
}
std::string HighPassText(const NumScale& scale, int step)
{
    if (step == scale.minimum) return "20";
    if (step == scale.maximum) return "20000";
    return FormatInt(step);
}
std::string LowPassText(const NumScale& scale, int step)
{
    if (step == scale.maximum) return "20000";
    return FormatInt(step);
}
std::string LinearText(const NumScale& scale, int step)
{
    return Format("%0.1f", step * scale.stepSize - scale.offset);
}
std::string QStepText(const NumScale&, int step)
{
    return QText(step);
}
std::string TemperatureStepText(const NumScale&, int step)
{
    return TemperatureText(step);
}

// --- Accepted typed ranges ---------------------------------------------------------------------

NumTypedRange DelayMsRange(const NumScale&)
{
    return {0, DelayMs(kDelayStepMax)};
}
NumTypedRange DelayCmRange(const NumScale& scale)
{
    return {0, SpeedOfSound(scale.temperature) * 100.0};
}
NumTypedRange DelayFtRange(const NumScale& scale)
{
    return {0, SpeedOfSound(scale.temperature) * kFeetPerMetre};
}
NumTypedRange SignedRange(const NumScale& scale)
{
    const double end = HalfRange(scale) * scale.stepSize;
    return {-end, end};
}
// A range narrower than 0 to 20000 ends at its maximum step, so that no typed number can carry
// the field beyond the steps its owner allows.
NumTypedRange IntegerRange(const NumScale& scale)
{
    return {double(scale.minimum), std::min(kIntegerTypedMax, double(scale.maximum))};
}
NumTypedRange AttackRange(const NumScale& scale)
{
    return {0.3, double(scale.maximum - kAttackFineStepMax)};
}
NumTypedRange BandwidthRange(const NumScale&)
{
    return {BandwidthOctaves(0), BandwidthOctaves(kBandwidthStepMax)};
}
// The lowest value is that of the minimum step (a range that starts above step 0 must not
// accept values below its first step).
NumTypedRange LinearRange(const NumScale& scale)
{
    return {scale.minimum * scale.stepSize - scale.offset,
            scale.maximum * scale.stepSize - scale.offset};
}
NumTypedRange QRange(const NumScale&)
{
    return {QOfStep(kBandwidthStepMax), QOfStep(0)};
}

// --- Typed value to step (empty: the step stays) -----------------------------------------------

std::optional<int> StepOfDelayMs(double ms)
{
    if (ms > kDelayFineLimitMs) return WholePart(ms - kDelayFineLimitMs) + kDelayFineStepMax + 1;
    return Nearest(ms / 0.021);
}
std::optional<int> StepOfMetres(const NumScale& scale, double metres)
{
    return StepOfDelayMs(metres * 1000.0 / SpeedOfSound(scale.temperature));
}
std::optional<int> DelayMsStep(const NumScale&, double ms)
{
    return StepOfDelayMs(ms);
}
std::optional<int> DelayCmStep(const NumScale& scale, double cm)
{
    return StepOfMetres(scale, cm / 100.0);
}
std::optional<int> DelayFtStep(const NumScale& scale, double feet)
{
    return StepOfMetres(scale, feet / kFeetPerMetre);
}
std::optional<int> SignedStep(const NumScale& scale, double value)
{
    if (scale.stepSize == 0) return std::nullopt;
    return WholePartOfQuotient(HalfRange(scale) + value / scale.stepSize);
}
std::optional<int> IntegerStep(const NumScale&, double value)
{
    return WholePart(value);
}
std::optional<int> AttackStep(const NumScale&, double ms)
{
    if (ms <= 0.9) return Nearest((ms - 0.3) / 0.1);
    if (ms < 1.0) return std::nullopt;
    return WholePart(ms) + kAttackFineStepMax;
}
std::optional<int> BandwidthStep(const NumScale&, double octaves)
{
    return Nearest((octaves - 0.05) / 0.01);
}
std::optional<int> LinearStep(const NumScale& scale, double value)
{
    if (scale.stepSize == 0) return std::nullopt;
    return WholePartOfQuotient(((value + scale.offset) * 10.0) / (scale.stepSize * 10.0));
}
std::optional<int> QStep(const NumScale&, double q)
{
    return StepOfQ(q);
}

// --- The kinds ---------------------------------------------------------------------------------

struct KindRule
{
    std::string (*text)(const NumScale&, int) = nullptr; // none: the owner writes the text
    NumTypedRange (*range)(const NumScale&) = nullptr;   // none: no typed input
    std::optional<int> (*toStep)(const NumScale&, double) = nullptr;
    bool endIsStep = false;        // a refused value takes the minimum or maximum step
    bool onlyWhenModified = false; // leaving an untouched field does nothing at all
    bool integer = false;          // "OFF" leaves the field; the integer is taken at once
    bool windowBoxAbove = false;   // a value above the range is told in a plain window box
    bool clearsModified = false;   // leaving the field clears modified
    bool readQuietly = false;      // the owner's reading converts typed text
    bool quietTellsOutOfRange = false;
    bool descending = false; // a larger value is a smaller step (Q)
    const char* unit = "";
};

constexpr std::array<KindRule, 13> kKindRules = {{
    // 0: delay in ms
    {.text = DelayMsText,
     .range = DelayMsRange,
     .toStep = DelayMsStep,
     .endIsStep = true,
     .onlyWhenModified = true,
     .readQuietly = true,
     .unit = "ms"},
    // 1: delay in cm
    {.text = DelayCmText,
     .range = DelayCmRange,
     .toStep = DelayCmStep,
     .onlyWhenModified = true,
     .clearsModified = true,
     .readQuietly = true,
     .unit = "cm"},
    // 2: delay in ft
    {.text = DelayFtText,
     .range = DelayFtRange,
     .toStep = DelayFtStep,
     .onlyWhenModified = true,
     .clearsModified = true,
     .readQuietly = true,
     .unit = "ft"},
    // 3: signed value around the middle (the limiter threshold)
    {.text = SignedText,
     .range = SignedRange,
     .toStep = SignedStep,
     .readQuietly = true,
     .unit = "dBu"},
    // 4: plain integer (frequencies)
    {.text = IntegerText,
     .range = IntegerRange,
     .toStep = IntegerStep,
     .endIsStep = true,
     .integer = true,
     .windowBoxAbove = true,
     .readQuietly = true,
     .unit = "Hz"},
    // 5: limiter attack
    {.text = AttackStepText,
     .range = AttackRange,
     .toStep = AttackStep,
     .readQuietly = true,
     .unit = "ms"},
    // 6: owner-drawn text
    {},
    // 7: bandwidth in octaves
    {.text = BandwidthStepText,
     .range = BandwidthRange,
     .toStep = BandwidthStep,
     .readQuietly = true,
     .unit = "Oct"},
    // 8: frequency with both ends named
    {.text = HighPassText,
     .range = IntegerRange,
     .toStep = IntegerStep,
     .endIsStep = true,
     .integer = true,
     .unit = "Hz"},
    // 9: frequency with the top named
    {.text = LowPassText,
     .range = IntegerRange,
     .toStep = IntegerStep,
     .endIsStep = true,
     .integer = true,
     .windowBoxAbove = true,
     .unit = "Hz"},
    // 10: linear value with offset (gains)
    {.text = LinearText,
     .range = LinearRange,
     .toStep = LinearStep,
     .readQuietly = true,
     .unit = "dB"},
    // 11: quality factor
    {.text = QStepText,
     .range = QRange,
     .toStep = QStep,
     .readQuietly = true,
     .quietTellsOutOfRange = true,
     .descending = true},
    // 12: temperature, display only
    {.text = TemperatureStepText},
}};

const KindRule& RuleOf(int kind)
{
    static constexpr KindRule none{};
    if (kind < 0 || kind >= static_cast<int>(kKindRules.size())) return none;
    return kKindRules[static_cast<size_t>(kind)];
}

// An end computed in floating point (the distance of 1000 ms, say) may lie a rounding error
// inside the value its own text shows; that text is accepted.
bool Refused(const NumTypedRange& range, double value)
{
    const double slack = 1e-9 * std::max({1.0, std::abs(range.low), std::abs(range.high)});
    return value < range.low - slack || value > range.high + slack;
}

bool NearerLowEnd(const NumTypedRange& range, double value)
{
    return value < (range.low + range.high) / 2;
}

} // namespace

std::optional<NumTypedRange> NumAcceptedRange(const NumScale& scale)
{
    const auto& rule = RuleOf(scale.kind);
    if (!rule.range) return std::nullopt;
    return rule.range(scale);
}

std::string_view NumUnit(int kind)
{
    return RuleOf(kind).unit;
}

std::string NumRangeText(const NumScale& scale)
{
    const auto& rule = RuleOf(scale.kind);
    if (!rule.range || !rule.text) return {};
    int lowStep = scale.minimum;
    int highStep = scale.maximum;
    if (rule.descending) {
        // The table's ends are the ends of the step range; reading the top value back would
        // select the step after it.
        std::swap(lowStep, highStep);
    } else {
        const NumTypedRange range = rule.range(scale);
        lowStep = NumStepOfValue(scale, range.low, scale.minimum);
        highStep = NumStepOfValue(scale, range.high, scale.maximum);
    }
    std::string text = rule.text(scale, lowStep) + " to " + rule.text(scale, highStep);
    if (*rule.unit) text += std::string(" ") + rule.unit;
    return text;
}

std::string NumOutOfRangeText(const NumScale& scale)
{
    const std::string range = NumRangeText(scale);
    if (range.empty()) return std::string(kOutOfRangeText);
    return std::string(kOutOfRangeText) + ": " + range;
}

bool NumHasText(int kind)
{
    return RuleOf(kind).text != nullptr;
}

std::string NumText(const NumScale& scale, int step)
{
    const auto& rule = RuleOf(scale.kind);
    return rule.text ? rule.text(scale, step) : std::string();
}

double NumLeadingNumber(std::string_view text)
{
    const std::string terminated(text);
    const double value = std::strtod(terminated.c_str(), nullptr);
    return std::isnan(value) ? 0.0 : value;
}

int NumStepOfValue(const NumScale& scale, double value, int currentStep)
{
    const auto& rule = RuleOf(scale.kind);
    if (!rule.toStep) return currentStep;
    const auto step = rule.toStep(scale, value);
    return step ? HoldToRange(scale, *step) : currentStep;
}

int NumNearestEndStep(const NumScale& scale, double value, int currentStep)
{
    const auto& rule = RuleOf(scale.kind);
    if (!rule.range) return currentStep;
    const auto range = rule.range(scale);
    const bool low = NearerLowEnd(range, value);
    if (rule.endIsStep) return low ? scale.minimum : scale.maximum;
    return NumStepOfValue(scale, low ? range.low : range.high, currentStep);
}

NumCommit NumCommitTyped(const NumScale& scale, int currentStep, std::string_view text,
                         bool modified)
{
    NumCommit commit{.step = currentStep};
    const auto& rule = RuleOf(scale.kind);
    if (!rule.range) return commit;
    if (rule.onlyWhenModified && !modified) return commit;
    if (rule.integer && text == "OFF") return commit;

    const double value = NumLeadingNumber(text);
    const auto range = rule.range(scale);
    int typedStep = 0;
    if (Refused(range, value)) {
        commit.outOfRange = true;
        commit.windowBox = rule.windowBoxAbove && value > range.high;
        typedStep = NumNearestEndStep(scale, value, currentStep);
    } else {
        typedStep = NumStepOfValue(scale, value, currentStep);
    }
    if (rule.integer || modified) commit.step = typedStep;
    if (modified) {
        commit.committed = true;
        commit.clearModified = rule.clearsModified;
    }
    return commit;
}

NumQuietRead NumReadQuietly(const NumScale& scale, std::string_view text)
{
    const auto& rule = RuleOf(scale.kind);
    if (!rule.readQuietly) return {};
    const double value = NumLeadingNumber(text);
    if (Refused(rule.range(scale), value))
        return {.step = std::nullopt, .tellOutOfRange = rule.quietTellsOutOfRange};
    const auto step = rule.toStep(scale, value);
    if (!step) return {};
    return {.step = HoldToRange(scale, *step)};
}
