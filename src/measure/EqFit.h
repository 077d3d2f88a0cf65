#pragma once
#include "measure/Measurement.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

class CEQ;

// Equaliser bands fitted to a measurement: the settings of a channel's bands that bring the
// predicted response (the measurement plus what the channel does to it) closest to a target
// over a frequency range, on the processor's own steps.
//
// The objective is the RMS over the range's grid points of predicted minus target after the
// mean of that difference is taken out (the target is matched in shape, not in level). The
// search: bands are placed one at a time at the largest deviation (smoothed over 1/6 octave),
// each new band and then every placed band refined by a pattern search over its steps (moves of
// frequency from half an octave down to 1 Hz, bandwidth from 32 steps down to 1, gain from 3 dB
// down to 0.1 dB); then each band in turn is taken out and placed anew (kept when better), and
// a last pass tries every neighbouring step combination of each band. A second search moves
// all bands together between the steps (ContinuousFit.h), is rounded onto them and polished
// there by the same passes; the closer of the two fits is the result. Every
// move keeps the fitted bands' summed response at or below the boost limit at every grid point.
// Each band's response is computed by the section math the graph draws with and kept, so a move
// recomputes one section, not the channel.

inline constexpr int kFitBands = 6;

struct FitBand
{
    int type = 0;          // 0 peaking, 1 low shelf, 2 high shelf
    int freq = 1000;       // Hz
    int bandwidthStep = 0; // 0 to 295
    int gainStep = 300;    // 0 to 450; 300 is 0 dB, the band switched off
    int slope = 1;         // shelves: 0 "6dB", 1 "12dB"
    bool Active() const { return gainStep != 300; }
};

struct FitOptions
{
    double lowHz = 20; // the range the residual is taken over
    double highHz = 20000;
    std::array<bool, kFitBands> allowed{true, true, true, true, true, true};
    double maxBoostDb = 3; // no band is given more gain than this
    bool shelves = false;  // shelves as well as peaking bands
};

// Why a fit's options are refused; empty when they are fine.
std::string FitOptionsProblem(const FitOptions& options);

struct FitResidual
{
    double rms = 0;     // dB
    double largest = 0; // dB, the largest absolute deviation after the offset
};

struct FitResult
{
    bool ok = false;
    std::string message;                    // why nothing was fitted
    std::array<FitBand, kFitBands> bands{}; // all six; those not allowed keep their settings
    FitResidual before;                     // with the channel as it is
    FitResidual after;
    GridCurve predicted{}; // measurement plus the channel with the fitted bands
    int evaluations = 0;   // band responses computed
};

// What the fit works on. `channel` is the channel as it is: its bands (the first six sections)
// give the bands not allowed to change and the "before"; its crossover sections and `gainDb`
// stay as they are.
struct FitProblem
{
    GridCurve measured{};
    GridCurve target{}; // flat: all zeros
    const CEQ* channel = nullptr;
    double gainDb = 0;
};

FitResult FitBands(const FitProblem& problem, const FitOptions& options);

// The response of the channel with these bands in place of its first six where `replaced`
// says so, plus the gain.
// Sections not replaced keep their own responses.
GridCurve ChannelResponse(const CEQ& channel, const std::array<FitBand, kFitBands>& bands,
                          const std::array<bool, kFitBands>& replaced, double gainDb);
// The residual of a predicted response against a target over a range.
FitResidual Residual(const GridCurve& predicted, const GridCurve& target, double lowHz,
                     double highHz);
// The first and one past the last grid index inside the range.
std::pair<int, int> GridRange(double lowHz, double highHz);
