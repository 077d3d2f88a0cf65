/*
 * Bridges a channel record and the equaliser fit: builds the fit problem from the channel's
 * current state, predicts the channel's effect on a measurement, and writes fitted band steps back
 * through the channel's setters.
 */
#include "measure/ChannelFit.h"

#include "model/Audio_Channel.h"
#include "model/DataDefine.h"
#include "model/EqFilterText.h"

#include <algorithm>

GridCurve PredictedResponse(const GridCurve& measured, const CAudio_Channel& channel)
{
    // Empty band and replacement arrays mean every section keeps its own response, so this is the
    // channel as it stands.
    GridCurve predicted = ChannelResponse(channel.Eq(), {}, {}, GainDb(channel.Gain()));
    for (size_t i = 0; i < kGridCount; ++i)
        predicted[i] += measured[i];
    return predicted;
}

FitProblem FitProblemOf(const CAudio_Channel& channel, const GridCurve& measured,
                        const GridCurve& target)
{
    FitProblem problem;
    problem.measured = measured;
    problem.target = target;
    // Stores the address of the channel's equaliser, so the problem is only valid while the
    // channel lives.
    problem.channel = &channel.Eq();
    problem.gainDb = GainDb(channel.Gain());
    return problem;
}

bool ApplyFitBands(const std::array<FitBand, kFitBands>& bands,
                   const std::array<bool, kFitBands>& allowed, CAudio_Channel& channel)
{
    bool changed = false;
    // A channel with fewer bands than the fit leaves the extra fitted bands unused.
    const int count = std::min(kFitBands, channel.BandCount());
    for (int j = 0; j < count; ++j) {
        if (!allowed[static_cast<size_t>(j)]) continue;
        const FitBand& wanted = bands[static_cast<size_t>(j)];
        // A fitted band is on unless it is flat.
        EqBandSteps steps;
        steps.type = wanted.type;
        steps.freq = wanted.freq;
        steps.gainStep = wanted.gainStep;
        steps.bandwidthStep = wanted.bandwidthStep;
        steps.slope = wanted.slope;
        changed |= SetBandSteps(channel.Band(j), steps);
    }
    // The curve is recalculated once after all the setters, and not at all when nothing changed.
    if (changed) channel.CalcCurve();
    return changed;
}
