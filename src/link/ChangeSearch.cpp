/*
 * Turns the set's change marks into outgoing messages one at a time. Each call clears or advances
 * the first mark found and returns its message, so repeated calls drain the marks in scan order
 * and then fall back to the level poll. ClearAllChanges resets the same marks without building any
 * messages.
 */
#include "link/ChangeSearch.h"

#include "link/ChannelBlock.h"
#include "model/Audio_Data.h"

namespace {

// For a band this only clears its mark; a crossover section steps its sent frequency.
constexpr int kClearMark = 0;

template <class Record> MessagePtr PendingCommon(CAudio_Data& set, Record& rec, int kind, int i)
{
    // One mark per call: with both the name and band 2 marked, the first call sends the name and
    // the second sends the band.
    if (rec.NameChanged()) {
        rec.SetNameChanged(0);
        return BuildChannelName(set, kind, i);
    }
    if (rec.ParamsChanged()) {
        rec.SetParamsChanged(0);
        return BuildChannelParams(set, kind, i);
    }
    for (int j = 0; j < kBlockBands; ++j) {
        CFilter& band = rec.Band(j);
        if (band.Changed()) {
            band.AdvanceSentFreq(kClearMark);
            return BuildBand(set, kind, i, j);
        }
    }
    return nullptr;
}

MessagePtr PendingOutput(CAudio_Data& set, int i)
{
    auto& rec = set.Output(i);
    if (auto message = PendingCommon(set, rec, kChannelOutput, i)) return message;
    // A mark on either section sends the single crossover message for this output.
    for (CFilter* section : {&rec.HighPass(), &rec.LowPass()}) {
        if (section->Changed()) {
            section->AdvanceSentFreq(kClearMark);
            return BuildCrossover(set, i);
        }
    }
    if (rec.LimiterChanged()) {
        rec.SetLimiterChanged(0);
        return BuildLimiter(set, i);
    }
    return nullptr;
}

template <class Record> void ClearSections(Record& rec)
{
    // Every band of the record gets the same advance that a pending send would give it.
    for (int j = 0; j < rec.BandCount(); ++j)
        rec.Band(j).AdvanceSentFreq(kClearMark);
}

} // namespace

MessagePtr NextPendingMessage(CAudio_Data& set)
{
    for (int i = 0; i < set.InputCount(); ++i)
        if (auto message = PendingCommon(set, set.Input(i), kChannelInput, i)) return message;
    for (int i = 0; i < set.OutputCount(); ++i)
        if (auto message = PendingOutput(set, i)) return message;
    return BuildLevelPoll(set);
}

void ClearAllChanges(CAudio_Data& set)
{
    for (int i = 0; i < set.InputCount(); ++i) {
        auto& rec = set.Input(i);
        rec.SetNameChanged(0);
        rec.SetParamsChanged(0);
        ClearSections(rec);
    }
    for (int i = 0; i < set.OutputCount(); ++i) {
        auto& rec = set.Output(i);
        rec.SetNameChanged(0);
        rec.SetParamsChanged(0);
        rec.SetLimiterChanged(0);
        ClearSections(rec);
    }
}
