/*
 * Turns integer parameter steps into physical values and display texts, mostly through snprintf
 * into fixed buffers. Enumerated values map to texts through Pick, which gives an empty text for
 * an index it has no entry for. The Q table is built once, on first use, from the same bandwidth
 * formula as BandwidthOctaves; QOfStep reads it and StepOfQ searches it back. Delay distances
 * combine DelayMs with SpeedOfSound, which reads temperatures on the same plus-50 scale as
 * TemperatureCelsius.
 */
#include "model/DataDefine.h"

#include "model/Latin1.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

std::string Format(const char* format, double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

std::string FormatInt(const char* format, int value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// Any index outside 0 to N - 1, negative ones included, gives an empty view instead of an array
// access.
template <size_t N> std::string_view Pick(const std::array<std::string_view, N>& texts, int i)
{
    return i >= 0 && static_cast<size_t>(i) < N ? texts[static_cast<size_t>(i)]
                                                : std::string_view{};
}

// For b = 0.05 + 0.01 s octaves, Q = sqrt(2^b) / (2^b - 1). Step 95 gives b = 1, ratio 2 and Q =
// 1.414; step 0 gives about 28.8 and step 295 about 0.404, so the table falls as the step rises.
std::array<double, kQTableSize> BuildQTable()
{
    std::array<double, kQTableSize> table{};
    for (int i = 0; i < kQTableSize; ++i) {
        const double b = 0.05 + 0.01 * i;
        const double ratio = std::pow(2.0, b);
        const double q = std::sqrt(ratio) / (ratio - 1.0);
        table[static_cast<size_t>(i)] = std::round(q * 1000.0) / 1000.0;
    }
    return table;
}

} // namespace

double GainDb(int step)
{
    return step * 0.1 - 40.0;
}
double EqGainDb(int step)
{
    return step * 0.1 - 30.0;
}
double BandwidthOctaves(int step)
{
    return 0.05 + 0.01 * step;
}
double ThresholdDb(int step)
{
    return step * 0.1 - 20.0;
}
int TemperatureCelsius(int value)
{
    return value - 50;
}
int TemperatureFahrenheit(int value)
{
    return static_cast<int>(std::lround(TemperatureCelsius(value) * 1.8 + 32.0));
}

double DelayMs(int step)
{
    // The two scales meet at the fine maximum: step 475 is 9.975 ms, step 476 is 476 - 466 = 10
    // ms, and step 1466 is 1000 ms.
    return step <= kDelayFineStepMax ? step * 0.021 : static_cast<double>(step - 466);
}

std::string GainText(int step)
{
    return Format("%0.1f", GainDb(step));
}
std::string EqGainText(int step)
{
    return Format("%0.1f", EqGainDb(step));
}
std::string FreqText(int hz)
{
    return FormatInt("%d", hz);
}
std::string BandwidthText(int step)
{
    return Format("%0.2f", BandwidthOctaves(step));
}
std::string QText(int step)
{
    return Format("%0.3f", QOfStep(step));
}

std::string DelayText(int step)
{
    const double ms = DelayMs(step);
    return Format(ms < 10.0 ? "%0.3f" : "%0.1f", ms);
}

std::string ThresholdText(int step)
{
    // No decimals, so step 3 (-19.7 dB) shows as "-20".
    return Format("%0.f", ThresholdDb(step));
}

std::string AttackText(int step)
{
    // Steps 0 to 6 read 0.3 to 0.9 ms, step 7 reads 7 - 6 = 1 ms, and step 106 reads 100 ms.
    if (step <= kAttackFineStepMax) return Format("%0.1f", (step + 3) * 0.1);
    return FormatInt("%d", step - 6);
}

std::string ReleaseText(int step)
{
    static constexpr std::array<std::string_view, 6> texts = {"2X", "4X", "6X", "8X", "16X", "32X"};
    return std::string(Pick(texts, step));
}

std::string TemperatureText(int value)
{
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%dC(%dF)", TemperatureCelsius(value),
                  TemperatureFahrenheit(value));
    return buffer;
}

double SpeedOfSound(int temperature)
{
    // 331.4 m/s at 0 degrees Celsius, plus 0.6 per degree; the default value 71 (21 C) gives 344.0
    // m/s.
    return 0.6 * (temperature - 50) + 331.4;
}

double DelayDistance(int step, int temperature, int unit)
{
    const double ms = DelayMs(step);
    // Metres per millisecond times milliseconds: at 344.0 m/s a 10 ms delay is 3.44 m, which the
    // centimetre case turns into 344.
    const double metres = SpeedOfSound(temperature) / 1000.0 * ms;
    switch (unit) {
    case kDelayUnitCm:
        return metres * 100.0;
    case kDelayUnitFt:
        return metres * 3.2808;
    default:
        return ms;
    }
}

std::string DelayDistanceText(int step, int temperature, int unit)
{
    // The decimals follow the step, not the size of the distance, so a 9.975 ms delay shown in
    // centimetres still gets three decimals.
    return Format(step <= kDelayFineStepMax ? "%0.3f" : "%0.1f",
                  DelayDistance(step, temperature, unit));
}

const std::array<double, kQTableSize>& QTable()
{
    static const std::array<double, kQTableSize> table = BuildQTable();
    return table;
}

double QOfStep(int step)
{
    return QTable()[static_cast<size_t>(std::clamp(step, 0, kBandwidthStepMax))];
}

std::optional<int> StepOfQ(double q)
{
    const auto& table = QTable();
    // The table falls with the step, so its range runs from the last entry up to the first; the
    // negated test also turns away NaN, which fails both comparisons.
    if (!(q >= table[kBandwidthStepMax] && q <= table[0])) return std::nullopt;
    // Walks the falling table and returns the first step whose entry lies below q, or the last
    // step when no earlier one does.
    for (int i = 0; i < kBandwidthStepMax; ++i) {
        if (table[static_cast<size_t>(i)] < q) return i;
    }
    return kBandwidthStepMax;
}

std::string_view PolarityText(int polarity)
{
    return polarity ? "Pol+" : "Pol-";
}
std::string_view SourceText(bool set)
{
    return set ? "On" : "Off";
}

std::string_view DelayUnitText(int unit)
{
    static constexpr std::array<std::string_view, 3> texts = {"ms", "cm", "ft"};
    return Pick(texts, unit);
}

std::string_view LedModeText(int mode)
{
    static constexpr std::array<std::string_view, 2> texts = {"Light On", "20ms"};
    return Pick(texts, mode);
}

std::string_view GenTypeText(int type)
{
    static constexpr std::array<std::string_view, 3> texts = {"Normal", "Pink Noise", "Tones："};
    return Pick(texts, type);
}

int IdentificationMismatches(std::string_view ident)
{
    const std::string sent = ToLatin1(ident);
    int mismatches = 0;
    for (size_t pos = 0; pos < kIdentificationCompared; ++pos) {
        const char got = pos < sent.size() ? sent[pos] : '\0';
        if (got != kIdentificationText[pos]) ++mismatches;
    }
    return mismatches;
}
