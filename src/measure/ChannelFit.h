#pragma once
#include "measure/EqFit.h"

class CAudio_Channel;

// A channel record and the fit: what the channel makes of a measurement, and the fitted bands
// given to the channel through its setters.

// The measurement plus what the channel does to it: every section's response as the graph
// draws it (equaliser bands, and on an output the crossover) and the channel's gain.
GridCurve PredictedResponse(const GridCurve& measured, const CAudio_Channel& channel);

// The fit problem for a channel as it is now.
FitProblem FitProblemOf(const CAudio_Channel& channel, const GridCurve& measured,
                        const GridCurve& target);

// The allowed bands take the fitted settings through the setters (each value only where it
// differs, so only what changed is marked for the processor); the other bands stay as they are.
// A band the fit left at 0 dB is bypassed. True when anything changed.
bool ApplyFitBands(const std::array<FitBand, kFitBands>& bands,
                   const std::array<bool, kFitBands>& allowed, CAudio_Channel& channel);
