#pragma once
#include <array>
#include <vector>

class CAudio_Channel;
class CAudio_InData;
class CAudio_OutData;

// The channel groups of the gain pages: a slot holds the channel's record while the channel is
// in the group. Two groups of inputs, four of outputs; the panel keeps them for its lifetime.
struct LinkGroups
{
    static constexpr int kInputGroups = 2;
    static constexpr int kOutputGroups = 4;
    std::array<std::array<CAudio_InData*, 4>, kInputGroups> inputs{};
    std::array<std::array<CAudio_OutData*, 8>, kOutputGroups> outputs{};
};

// Membership and the two ways an edit reaches the other members, without any widget, so that
// the editors, the command line and the tests apply a group edit the same way.
namespace ChannelGroups {

int GroupCount(bool input);
bool IsMember(const LinkGroups& groups, bool input, int group, int channel);
// The group an edit of the channel applies to: the highest-numbered group holding it, or -1.
int GroupOf(const LinkGroups& groups, bool input, int channel);
// The other channels of the channel's group (GroupOf), in channel order; empty when in none.
std::vector<int> OtherMembers(const LinkGroups& groups, bool input, int channel);
// A group button: the channel joins the group, or leaves it when already in it; either way
// it leaves every other group of its side.
void Toggle(LinkGroups& groups, bool input, int group, int channel, CAudio_Channel& record);
// The same fader movement on a member: its step moved by `delta`, held within 0 to `max`.
int MovedStep(int memberStep, int delta, int max);

} // namespace ChannelGroups
