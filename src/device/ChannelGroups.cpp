/*
 * Keeps group membership as non-null record pointers in the LinkGroups slots, read and changed by
 * channel index with no widgets involved. Toggle is the only writer. IsMember, GroupOf and
 * OtherMembers read the slots, and every slot access passes ValidSlot's range check first.
 * MovedStep gives the clamped step that a fader move hands to each member.
 */
#include "device/ChannelGroups.h"

#include "model/Audio_InData.h"
#include "model/Audio_OutData.h"

#include <algorithm>

namespace ChannelGroups {

namespace {

int ChannelsOfSide(bool input)
{
    // Inputs have 4 channels and outputs 8, matching the widths of the slot arrays.
    return input ? 4 : 8;
}

bool ValidSlot(bool input, int group, int channel)
{
    return group >= 0 && group < GroupCount(input) && channel >= 0 &&
           channel < ChannelsOfSide(input);
}

} // namespace

int GroupCount(bool input)
{
    return input ? LinkGroups::kInputGroups : LinkGroups::kOutputGroups;
}

bool IsMember(const LinkGroups& groups, bool input, int group, int channel)
{
    if (!ValidSlot(input, group, channel)) return false;
    return input ? groups.inputs[group][channel] != nullptr
                 : groups.outputs[group][channel] != nullptr;
}

int GroupOf(const LinkGroups& groups, bool input, int channel)
{
    // Counting down returns the highest group holding the channel. For example, output channel 3
    // in groups 1 and 2 gives 2. Toggle itself leaves a channel in at most one group.
    for (int g = GroupCount(input) - 1; g >= 0; --g)
        if (IsMember(groups, input, g, channel)) return g;
    return -1;
}

std::vector<int> OtherMembers(const LinkGroups& groups, bool input, int channel)
{
    std::vector<int> members;
    const int g = GroupOf(groups, input, channel);
    if (g < 0) return members;
    for (int i = 0; i < ChannelsOfSide(input); ++i)
        if (i != channel && IsMember(groups, input, g, i)) members.push_back(i);
    return members;
}

void Toggle(LinkGroups& groups, bool input, int group, int channel, CAudio_Channel& record)
{
    if (!ValidSlot(input, group, channel)) return;
    const bool join = !IsMember(groups, input, group, channel);
    // Every group of the side is rewritten. On joining, the chosen group gets the record; every
    // other group gets null, and so does the chosen group on leaving.
    for (int g = 0; g < GroupCount(input); ++g) {
        const bool member = join && g == group;
        if (input)
            groups.inputs[g][channel] = member ? static_cast<CAudio_InData*>(&record) : nullptr;
        else
            groups.outputs[g][channel] = member ? static_cast<CAudio_OutData*>(&record) : nullptr;
    }
}

int MovedStep(int memberStep, int delta, int max)
{
    // For example, step 10 moved by -15 with max 40 gives 0, and 38 moved by 5 gives 40.
    return std::clamp(memberStep + delta, 0, max);
}

} // namespace ChannelGroups
