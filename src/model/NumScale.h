#pragma once
#include <optional>
#include <string>
#include <string_view>

// The scales of the numeric edit: how a step is written, which typed values a kind accepts,
// how a typed value becomes a step, and where a refused value is taken to. The editors' edit
// fields and the command line use these same functions, so a typed "-6.0" means the same step
// everywhere.
enum NumKind : int {
    kNumDelayMs = 0,     // delay in milliseconds
    kNumDelayCm = 1,     // delay as a distance in centimetres at the temperature
    kNumDelayFt = 2,     // delay as a distance in feet at the temperature
    kNumSigned = 3,      // signed value around the middle of the range (step size)
    kNumInteger = 4,     // plain integer ("OFF" leaves it)
    kNumAttack = 5,      // limiter attack
    kNumOwnerText = 6,   // the owner writes the text
    kNumBandwidth = 7,   // bandwidth in octaves
    kNumHighPass = 8,    // frequency, "20" and "20000" at the ends
    kNumLowPass = 9,     // frequency, "20000" at the top
    kNumLinear = 10,     // linear value with step size and offset
    kNumQ = 11,          // quality factor through the Q table
    kNumTemperature = 12 // temperature, display only
};

// Everything a conversion needs besides the kind.
struct NumScale
{
    int kind = kNumDelayMs;
    int minimum = 0;
    int maximum = 0;
    double stepSize = 0;
    double offset = 0;
    int temperature = 71; // degrees Celsius + 50
};

// The typed values a kind accepts, in the kind's own unit (milliseconds, centimetres, Q, ...).
struct NumTypedRange
{
    double low = 0;
    double high = 0;
};
// Empty for the kinds without typed input (6 and 12).
std::optional<NumTypedRange> NumAcceptedRange(const NumScale& scale);

// The unit a kind's values are written in where this program uses it ("Hz", "dB", "ms", ...);
// empty for Q and the kinds without typed input.
std::string_view NumUnit(int kind);
// The accepted range as the field would show its ends, with the unit: "20 to 20000 Hz",
// "-40.0 to 12.0 dB", "0.404 to 28.852"; empty for the kinds without typed input.
std::string NumRangeText(const NumScale& scale);
// What a refused number tells the operator: "Out of Range: 20 to 20000 Hz".
std::string NumOutOfRangeText(const NumScale& scale);

// The text the field shows for a step; kind 6 has none (its owner writes the text).
bool NumHasText(int kind);
std::string NumText(const NumScale& scale, int step);

// The number at the start of a text as the C library reads it: leading blanks skipped, anything
// after the number ignored; text that starts with no number (or "nan") reads as 0.
double NumLeadingNumber(std::string_view text);

// A typed value inside the accepted range as a step of the scale, held to the step range. Where
// the scale leaves the step alone (an attack between 0.9 and 1 ms, a Q outside the table) the
// answer is `currentStep`.
int NumStepOfValue(const NumScale& scale, double value, int currentStep);

// The end of the accepted range nearest to a refused value, as a step.
int NumNearestEndStep(const NumScale& scale, double value, int currentStep);

// What leaving the field does with its text.
struct NumCommit
{
    int step = 0;            // the value the field holds afterwards
    bool outOfRange = false; // tell the operator "Out of Range"
    bool windowBox = false;  // ... in a plain window message box rather than the application's
    bool committed = false;  // the step was taken from typed text: rewrite the text, tell the owner
    bool clearModified = false;
};
// `modified` says whether the operator typed into the field since it was last read.
NumCommit NumCommitTyped(const NumScale& scale, int currentStep, std::string_view text,
                         bool modified = true);

// The quiet reading of typed text (the owner asks for the value while the operator is typing): a
// refused value leaves the step (empty answer) and is not reported, except that a refused Q
// still tells the operator.
struct NumQuietRead
{
    std::optional<int> step;
    bool tellOutOfRange = false;
};
NumQuietRead NumReadQuietly(const NumScale& scale, std::string_view text);
