#pragma once
#include <array>
#include <string>
#include <vector>

class CAudio_Channel;
class CAudio_Data;
class CAudio_InData;
class CAudio_OutData;
class CFilter;

// What the operator can change of one filter section, in the processor's steps.
struct SectionValues
{
    int type = 0;
    int freq = 0;
    int gainStep = 0;
    int bandwidthStep = 0;
    int family = 0;
    int slope = 0;
    int bypass = 0;
    bool operator==(const SectionValues&) const = default;
};

// Everything the operator can change of one channel record: a copy that compares, which an undo
// step or a stored tuning keeps. Applying it goes through the record's setters and touches only
// what differs, so the change marks send exactly the values that changed.
struct ChannelValues
{
    std::string name;
    int on = 1;
    int polarity = 1;
    int delay = 0;
    int gain = 0;
    int temperature = 0;
    int sources = 0; // outputs only
    int limThreshold = 0;
    int limAttack = 0;
    int limRelease = 0;
    std::vector<SectionValues> sections;
    bool operator==(const ChannelValues&) const = default;

    static ChannelValues Of(const CAudio_InData& record);
    static ChannelValues Of(const CAudio_OutData& record);
    // True when the record changed (its curve is then recalculated).
    bool ApplyTo(CAudio_InData& record) const;
    bool ApplyTo(CAudio_OutData& record) const;
};

// The channel values of a whole working set (every record, whatever the model uses).
struct WorkingSetValues
{
    std::array<ChannelValues, 4> inputs;
    std::array<ChannelValues, 8> outputs;
    bool operator==(const WorkingSetValues&) const = default;

    static WorkingSetValues Of(const CAudio_Data& data);
};
