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
