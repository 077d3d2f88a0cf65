/*
 * Copies the operator-editable values of channel records into plain, comparable structs and writes
 * them back. Of reads each value through the record's getters, band by band. ApplyTo compares
 * field by field, calls only the setters whose values differ, then recalculates the record's curve
 * once if anything changed. Inputs and outputs share the common part; outputs add the sources and
 * the limiter values. WorkingSetValues snapshots all 4 inputs and 8 outputs.
 */
#include "device/ChannelValues.h"

#include "model/Audio_Data.h"
#include "model/Audio_InData.h"
#include "model/Audio_OutData.h"

#include <algorithm>

namespace {

SectionValues SectionOf(const CFilter& f)
{
    // The step fields hold the codes GainCode and BandwidthCode return, and ApplySection compares
    // against those same codes.
    return {.type = f.Type(),
            .freq = f.Freq(),
            .gainStep = f.GainCode(),
            .bandwidthStep = f.BandwidthCode(),
            .family = f.Family(),
            .slope = f.Slope(),
            .bypass = f.Bypass()};
}

// Setters only where the value differs. The bypass comes last: a frequency or gain setter
// derives it, and the stored one must win.
bool ApplySection(const SectionValues& v, CFilter& f)
{
    const SectionValues old = SectionOf(f);
    // An unchanged section runs no setter and reports false.
    if (old == v) return false;
    if (f.Type() != v.type) f.SetType(v.type);
    if (f.Freq() != v.freq) f.SetFreq(v.freq);
    if (f.GainCode() != v.gainStep) f.SetGainStep(v.gainStep);
    if (f.BandwidthCode() != v.bandwidthStep) f.SetBandwidthStep(v.bandwidthStep);
    if (f.Family() != v.family) f.SetFamily(v.family);
    if (f.Slope() != v.slope) f.SetSlope(v.slope);
    if (f.Bypass() != v.bypass) f.SetBypass(v.bypass);
    return true;
}

ChannelValues CommonOf(const CAudio_Channel& r)
{
    ChannelValues v;
    v.name = r.Name();
    v.on = r.On();
    v.polarity = r.Polarity();
    v.delay = r.Delay();
    v.gain = r.Gain();
    v.temperature = r.Temperature();
    // One SectionValues per band, in band order.
    for (int j = 0; j < r.BandCount(); ++j)
        v.sections.push_back(SectionOf(r.Band(j)));
    return v;
}

bool ApplyCommon(const ChannelValues& v, CAudio_Channel& r)
{
    bool changed = false;
    // The lambda runs a setter only when its value differs, and it notes that a change was made.
    auto set = [&changed](bool differs, auto&& apply) {
        if (!differs) return;
        apply();
        changed = true;
    };
    set(r.Name() != v.name, [&] { r.SetName(v.name); });
    set(r.On() != v.on, [&] { r.SetOn(v.on); });
    set(r.Polarity() != v.polarity, [&] { r.SetPolarity(v.polarity); });
    set(r.Delay() != v.delay, [&] { r.SetDelay(v.delay); });
    set(r.Gain() != v.gain, [&] { r.SetGain(v.gain); });
    set(r.Temperature() != v.temperature, [&] { r.SetTemperature(v.temperature); });
    // Only the bands present on both sides are applied. Values with 5 sections on a 3-band record
    // set the first 3, and the rest are ignored.
    const int count = std::min(r.BandCount(), static_cast<int>(v.sections.size()));
    for (int j = 0; j < count; ++j)
        changed |= ApplySection(v.sections[static_cast<size_t>(j)], r.Band(j));
    return changed;
}

} // namespace

ChannelValues ChannelValues::Of(const CAudio_InData& record)
{
    // Inputs carry no sources or limiter values, so those fields keep their defaults.
    return CommonOf(record);
}

ChannelValues ChannelValues::Of(const CAudio_OutData& record)
{
    ChannelValues v = CommonOf(record);
    v.sources = record.Sources();
    v.limThreshold = record.LimThreshold();
    v.limAttack = record.LimAttack();
    v.limRelease = record.LimRelease();
    return v;
}

bool ChannelValues::ApplyTo(CAudio_InData& record) const
{
    const bool changed = ApplyCommon(*this, record);
    // The curve is recalculated once, after all setters have run, and only when something changed.
    if (changed) record.CalcCurve();
    return changed;
}

bool ChannelValues::ApplyTo(CAudio_OutData& record) const
{
    // The output-only fields follow the common ones, so CalcCurve below sees every change.
    bool changed = ApplyCommon(*this, record);
    if (record.Sources() != sources) {
        record.SetSources(sources);
        changed = true;
    }
    if (record.LimThreshold() != limThreshold) {
        record.SetLimThreshold(limThreshold);
        changed = true;
    }
    if (record.LimAttack() != limAttack) {
        record.SetLimAttack(limAttack);
        changed = true;
    }
    if (record.LimRelease() != limRelease) {
        record.SetLimRelease(limRelease);
        changed = true;
    }
    if (changed) record.CalcCurve();
    return changed;
}

WorkingSetValues WorkingSetValues::Of(const CAudio_Data& data)
{
    WorkingSetValues set;
    // Every record is read, whatever the model uses.
    for (size_t i = 0; i < set.inputs.size(); ++i)
        set.inputs[i] = ChannelValues::Of(data.Input(static_cast<int>(i)));
    for (size_t k = 0; k < set.outputs.size(); ++k)
        set.outputs[k] = ChannelValues::Of(data.Output(static_cast<int>(k)));
    return set;
}
