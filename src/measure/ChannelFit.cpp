#include "measure/ChannelFit.h"

#include "model/Audio_Channel.h"
#include "model/DataDefine.h"

#include <algorithm>

namespace {

bool SetIfDiffers(int now, int wanted, CFilter& band, void (CFilter::*setter)(int))
{
    if (now == wanted) return false;
    (band.*setter)(wanted);
    return true;
}

} // namespace

GridCurve PredictedResponse(const GridCurve& measured, const CAudio_Channel& channel)
{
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
    problem.channel = &channel.Eq();
    problem.gainDb = GainDb(channel.Gain());
    return problem;
}

bool ApplyFitBands(const std::array<FitBand, kFitBands>& bands,
                   const std::array<bool, kFitBands>& allowed, CAudio_Channel& channel)
{
    bool changed = false;
    const int count = std::min(kFitBands, channel.BandCount());
    for (int j = 0; j < count; ++j) {
        if (!allowed[static_cast<size_t>(j)]) continue;
        const FitBand& wanted = bands[static_cast<size_t>(j)];
        CFilter& band = channel.Band(j);
        changed |= SetIfDiffers(band.Type(), wanted.type, band, &CFilter::SetType);
        changed |= SetIfDiffers(band.Freq(), wanted.freq, band, &CFilter::SetFreq);
        changed |= SetIfDiffers(band.GainCode(), wanted.gainStep, band, &CFilter::SetGainStep);
        if (wanted.type == CFilter::peaking)
            changed |= SetIfDiffers(band.BandwidthCode(), wanted.bandwidthStep, band,
                                    &CFilter::SetBandwidthStep);
        else
            changed |= SetIfDiffers(band.Slope(), wanted.slope, band, &CFilter::SetSlope);
        // Last: the gain setter derives the bypass; a fitted band is on unless it is flat.
        changed |= SetIfDiffers(band.Bypass(), wanted.Active() ? 0 : 1, band, &CFilter::SetBypass);
    }
    if (changed) channel.CalcCurve();
    return changed;
}
