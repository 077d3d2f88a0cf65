#pragma once
#include "measure/EqFit.h"

#include <array>

// The fit's objective optimised without the processor's steps: peaking bands with any
// frequency, gain and bandwidth, found by a damped least-squares search (bands placed one at a
// time at the largest deviation, then all refined together, then each band taken out and placed
// anew where that is better), then rounded to the nearest steps. It is the yardstick the stepped
// fit is measured against: what a general optimiser reaches on the same problem.
//
// Same objective and limits as FitBands: RMS of predicted minus target over the range with the
// mean taken out, bands within the range's frequencies, the fitted bands' summed response at no
// grid point above the boost limit (a penalty while searching; after rounding, the largest
// boosts are lowered step by step until the sum keeps to the limit). Peaking bands only.

struct ContinuousBand
{
    double freq = 1000;     // Hz
    double bandwidth = 0.3; // octaves, as the section's bandwidth value
    double gainDb = 0;      // 0: the band is not used
};

struct ContinuousFitResult
{
    bool ok = false;
    std::string message;
    std::array<ContinuousBand, kFitBands> bands{}; // before rounding
    FitResidual continuous;                        // before rounding
    std::array<FitBand, kFitBands> steps{};        // rounded onto the processor's steps
    FitResidual quantised;                         // with the rounded bands
    int evaluations = 0;                           // band responses computed
};

// quick: one greedy search and one pass of placing bands anew, for a start the stepped fit
// polishes; thorough: the better of two searches, placing anew while that helps.
enum class ContinuousSearch { quick, thorough };

ContinuousFitResult FitBandsContinuous(const FitProblem& problem, const FitOptions& options,
                                       ContinuousSearch search = ContinuousSearch::thorough);
