#include "device/ChannelGroups.h"
#include "model/Audio_Data.h"

#include <gtest/gtest.h>

namespace {

TEST(ChannelGroupsTest, AChannelIsInOneGroupOfItsSideAndTheHighestFilledGroupDecides)
{
    CAudio_Data data;
    LinkGroups groups;
    EXPECT_EQ(ChannelGroups::GroupOf(groups, false, 0), -1);
    EXPECT_TRUE(ChannelGroups::OtherMembers(groups, false, 0).empty());

    ChannelGroups::Toggle(groups, false, 0, 0, data.Output(0)); // CH1 joins Group1
    ChannelGroups::Toggle(groups, false, 0, 2, data.Output(2)); // CH3 joins Group1
    EXPECT_EQ(ChannelGroups::OtherMembers(groups, false, 0), std::vector<int>{2});
    EXPECT_EQ(groups.outputs[0][0], &data.Output(0));

    ChannelGroups::Toggle(groups, false, 1, 0, data.Output(0)); // CH1 moves to Group2
    EXPECT_FALSE(ChannelGroups::IsMember(groups, false, 0, 0));
    EXPECT_EQ(ChannelGroups::GroupOf(groups, false, 0), 1);
    EXPECT_TRUE(ChannelGroups::OtherMembers(groups, false, 0).empty());
    ChannelGroups::Toggle(groups, false, 1, 0, data.Output(0)); // and leaves it
    EXPECT_EQ(ChannelGroups::GroupOf(groups, false, 0), -1);

    // Slots filled by hand in two groups (as no button does): the higher group decides.
    groups.outputs[3][5] = &data.Output(5);
    groups.outputs[1][5] = &data.Output(5);
    groups.outputs[3][7] = &data.Output(7);
    EXPECT_EQ(ChannelGroups::GroupOf(groups, false, 5), 3);
    EXPECT_EQ(ChannelGroups::OtherMembers(groups, false, 5), std::vector<int>{7});

    // Inputs have two groups; the sides are apart.
    ChannelGroups::Toggle(groups, true, 1, 3, data.Input(3));
    ChannelGroups::Toggle(groups, true, 1, 0, data.Input(0));
    EXPECT_EQ(ChannelGroups::OtherMembers(groups, true, 3), std::vector<int>{0});
    ChannelGroups::Toggle(groups, true, 2, 3, data.Input(3)); // no third input group
    EXPECT_EQ(ChannelGroups::GroupOf(groups, true, 3), 1);
}

TEST(ChannelGroupsTest, TheSameFaderMovementIsHeldWithinTheRange)
{
    EXPECT_EQ(ChannelGroups::MovedStep(100, 3, 520), 103);
    EXPECT_EQ(ChannelGroups::MovedStep(518, 3, 520), 520);
    EXPECT_EQ(ChannelGroups::MovedStep(1, -3, 520), 0);
}

} // namespace
