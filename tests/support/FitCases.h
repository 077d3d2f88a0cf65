#pragma once
// Measurements for the equaliser fit, shared by its tests and its quality table (bench/): each
// case is a measured response on the grid, the range fitted over and the boost limit.
#include "measure/EqFit.h"
#include "model/DataDefine.h"
#include "response/EQ.h"
#include "response/SectionMath.h"

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace fitcases {

inline FitBand Peq(int freq, int bandwidthStep, double gainDb)
{
    return {.type = 0,
            .freq = freq,
            .bandwidthStep = bandwidthStep,
            .gainStep = kEqGainStepZeroDb + static_cast<int>(std::lround(gainDb * 10)),
            .slope = 1};
}

// A resonance or a cancellation of the room: any frequency, any depth, bandwidths narrower
// than the processor's narrowest band.
struct Feature
{
    double freq, bandwidth, gainDb;
};

struct Case
{
    std::string name;
    std::vector<FitBand> bands;     // synthetic: taken out of a flat response, on the steps
    std::vector<Feature> room;      // room-like: added to the response
    double tiltDbPerDecade = 0;     // room-like: a slope over the whole range
    double lowHz, highHz, maxBoost; // the fit's range and boost limit
};

// The measured response of a case with fixed-seed noise of 0.5 dB standard deviation, 80 dB
// above the flat target; `noise` receives the noise alone.
inline GridCurve Measured(const Case& c, GridCurve& noise)
{
    CEQ eq;
    eq.Build(true, kFitBands);
    std::array<FitBand, kFitBands> set{};
    std::array<bool, kFitBands> used{};
    for (size_t k = 0; k < c.bands.size() && k < kFitBands; ++k) {
        set[k] = c.bands[k];
        used[k] = true;
    }
    GridCurve measured = ChannelResponse(eq, set, used, 0);
    for (double& v : measured)
        v = -v;
    for (const Feature& f : c.room) {
        std::array<double, kGridCount> response;
        PeakingResponseDb(f.freq, f.gainDb, f.bandwidth, response);
        for (size_t i = 0; i < kGridCount; ++i)
            measured[i] += response[i];
    }
    std::mt19937 random(20261213);
    std::normal_distribution<double> normal(0, 0.5);
    for (size_t i = 0; i < kGridCount; ++i) {
        noise[i] = normal(random);
        measured[i] += 80 + noise[i] + c.tiltDbPerDecade * std::log10(kGridFreqs[i] / 1000);
    }
    return measured;
}

// Known band sets: bands at least an octave apart are unambiguous.
inline std::vector<Case> SyntheticCases()
{
    return {
        {"six cuts, whole range",
         {Peq(40, 20, -8), Peq(110, 15, -6), Peq(350, 30, -5), Peq(1200, 20, -7), Peq(4000, 30, -6),
          Peq(12000, 20, -5)},
         {},
         0,
         20,
         20000,
         3},
        {"room modes below 400 Hz",
         {Peq(45, 10, -9), Peq(90, 8, -7.5), Peq(180, 15, -6), Peq(350, 25, -4)},
         {},
         0,
         30,
         500,
         3},
        {"cuts and boosts, 8 dB limit",
         {Peq(60, 30, 5), Peq(250, 30, -10), Peq(1000, 30, 4), Peq(4000, 40, -8),
          Peq(12000, 30, 5)},
         {},
         0,
         20,
         20000,
         8},
    };
}

// Rooms: narrow modes, deep notches the boost limit cannot fill, slopes.
inline std::vector<Case> RoomCases()
{
    return {
        {"modes and a deep notch, 20-500 Hz",
         {},
         {{42.5, 0.04, 10}, {67.3, 0.06, 7}, {118.6, 0.05, 9}, {161, 0.03, -22}, {240, 0.1, 5}},
         0,
         20,
         500,
         3},
        {"modes, notch and tilt, whole range",
         {},
         {{38, 0.05, 8},
          {55.5, 0.08, 9},
          {97, 0.04, -20},
          {140, 0.07, 6},
          {310, 0.2, -6},
          {2500, 0.5, 4},
          {9000, 0.3, -5}},
         -2,
         20,
         20000,
         3},
        {"two notches and close modes, no boost",
         {},
         {{50, 0.05, 9},
          {58, 0.05, 8},
          {85, 0.02, -25},
          {130, 0.06, 7},
          {205, 0.03, -18},
          {300, 0.08, 6}},
         0,
         30,
         400,
         0},
        {"wide dips and a notch, 6 dB limit",
         {},
         {{70, 0.3, -9}, {110, 0.04, 11}, {190, 0.02, -24}, {400, 0.4, -7}, {800, 0.1, 6}},
         1,
         40,
         1000,
         6},
    };
}

} // namespace fitcases
