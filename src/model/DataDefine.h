#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>

// The value scales: every parameter is an integer step on a fixed scale; these functions turn
// steps into physical values and display texts (and a typed Q back into a step), and the
// constants give the step ranges the editors offer and the link holds received values to.

// Step ranges.
constexpr int kGainStepMax = 520; // channel gain: s x 0.1 - 40 dB
constexpr int kGainStepZeroDb = 400;
constexpr int kEqGainStepMax = 450; // band gain: s x 0.1 - 30 dB
constexpr int kEqGainStepZeroDb = 300;
constexpr int kFreqMin = 20; // frequencies in whole hertz
constexpr int kFreqMax = 20000;
constexpr int kBandwidthStepMax = 295; // 0.05 + 0.01 x s octaves
constexpr int kDelayStepMax = 1466;
constexpr int kDelayFineStepMax = 475; // steps up to here are 21 us apart, above 1 ms apart
constexpr int kThresholdStepMax = 400; // s x 0.1 - 20 dB
constexpr int kAttackStepMax = 106;
constexpr int kAttackFineStepMax = 6; // steps up to here are 0.1 ms apart, above 1 ms apart
constexpr int kReleaseStepMax = 5;
constexpr int kTemperatureMax = 200;    // s - 50 degrees Celsius
constexpr int kTemperatureDefault = 71; // 21 degrees Celsius
constexpr int kShelfSlopeMax = 1;
constexpr int kCrossoverSlopeMax = 3;
constexpr int kSectionTypeMax = 2; // the highest type a received band may carry
constexpr int kCrossoverFamilyMax = 2;

// Physical values.
double GainDb(int step);
double EqGainDb(int step);
double BandwidthOctaves(int step);
double DelayMs(int step);
double ThresholdDb(int step);
int TemperatureCelsius(int value);
int TemperatureFahrenheit(int value);

// Display texts.
std::string GainText(int step);         // "%0.1f" dB
std::string EqGainText(int step);       // "%0.1f" dB
std::string FreqText(int hz);           // "%d"
std::string BandwidthText(int step);    // "%0.2f" octaves
std::string QText(int step);            // "%0.3f" of the Q table
std::string DelayText(int step);        // "%0.3f" below 10 ms, "%0.1f" from 10 ms
std::string ThresholdText(int step);    // "%0.f" dB
std::string AttackText(int step);       // "%0.1f" ms up to step 6, "%d" ms above
std::string ReleaseText(int step);      // "2X" .. "32X"; empty outside 0 to 5
std::string TemperatureText(int value); // "21C(70F)"

// Delay as a distance at a temperature value (degrees Celsius + 50).
enum DelayUnit { kDelayUnitMs = 0, kDelayUnitCm = 1, kDelayUnitFt = 2 };
double SpeedOfSound(int temperature); // metres per second
// The delay in the unit: milliseconds, centimetres or feet.
double DelayDistance(int step, int temperature, int unit);
// "%0.3f" for steps up to 475, "%0.1f" above (the same switch as the millisecond text).
std::string DelayDistanceText(int step, int temperature, int unit);

// The Q table: entry s is the quality factor of bandwidth step s, rounded to three decimals.
constexpr int kQTableSize = kBandwidthStepMax + 1;
const std::array<double, kQTableSize>& QTable();
double QOfStep(int step); // a step outside 0 to 295 is held to the nearest end
// The bandwidth step of a typed Q; empty (the caller says "Out of Range") when q lies outside
// the table's range.
std::optional<int> StepOfQ(double q);
constexpr std::string_view kOutOfRangeText = "Out of Range";

// Enumerated values.
std::string_view PolarityText(int polarity); // "Pol+" / "Pol-" (the report's form)
std::string_view SourceText(bool set);       // "On" / "Off"
std::string_view DelayUnitText(int unit);    // "ms", "cm", "ft"; empty otherwise
std::string_view LedModeText(int mode);      // "Light On", "20ms"; empty otherwise
std::string_view GenTypeText(int type);      // "Normal", "Pink Noise", "Tones："; empty otherwise

// Identification: a processor names itself with this text; positions 0 to 7 must match, the
// ninth may differ.
constexpr std::string_view kIdentificationText = "QZ_P_V1.0";
constexpr size_t kIdentificationCompared = 8;
// How many of positions 0 to 7 of a reported identification differ from the expected text (a
// missing character differs). Positions count the characters as the processor sent them, one
// byte each, whatever their in-memory UTF-8 form: a foreign character is one difference.
int IdentificationMismatches(std::string_view ident);
// Model texts by model index: 2 in/4 out, 2 in/6 out, 3 in/6 out, 4 in/8 out.
constexpr std::array<std::string_view, 4> kModelTexts = {"2400", "2600", "3600", "4800"};
