/*
 * Checks how switch text becomes simulator faults. ParseSimFaults reads comma-separated switches
 * into a SimFaultSwitches and refuses the whole text, with an error message, on any bad switch.
 * CSimFaultPlan keeps switch lines whose switches may name one processor id with a trailing @ID,
 * and hands each id the switches meant for it.
 */
#include "sim/SimFaultSwitches.h"

#include <gtest/gtest.h>

// The fault switches of vrk-sim as a tester types them.
namespace {

TEST(SimFaultSwitches, EachSwitchSetsItsFault)
{
    SimFaultSwitches s;
    std::string error;
    ASSERT_TRUE(ParseSimFaults("silent-after=12,garbage=40,split,slow=25", s, error)) << error;
    ASSERT_TRUE(ParseSimFaults("bad-check-after=3", s, error)) << error;
    ASSERT_TRUE(ParseSimFaults("unplug-after=7,ident-after=2,merge,unasked", s, error)) << error;
    ASSERT_TRUE(ParseSimFaults("ident=QZ_P_X1.0,model=2400", s, error)) << error;
    ASSERT_TRUE(ParseSimFaults("drop-write=4", s, error)) << error;
    // Each parse adds to the same structure, so values from all five calls remain. A bare split
    // gives three parts two milliseconds apart, and unasked sets trailingReports.
    EXPECT_EQ(s.faults.silentAfterFrames, 12);
    EXPECT_TRUE(s.faults.garbageBetweenFrames);
    EXPECT_EQ(s.faults.garbageMaxBytes, 40);
    EXPECT_EQ(s.faults.splitParts, 3);
    EXPECT_EQ(s.faults.splitDelayMs, 2);
    EXPECT_EQ(s.faults.answerDelayMs, 25);
    EXPECT_EQ(s.faults.badCheckAfterFrames, 3);
    EXPECT_EQ(s.faults.unplugAfterFrames, 7);
    EXPECT_EQ(s.faults.identAfterFrames, 2);
    EXPECT_TRUE(s.faults.mergeReports);
    EXPECT_TRUE(s.faults.trailingReports);
    EXPECT_EQ(s.ident, "QZ_P_X1.0");
    EXPECT_EQ(s.model, "2400");
    EXPECT_EQ(s.faults.dropChannelWrite, 4);

    SimFaultSwitches first;
    // A bare bad-check corrupts from the first frame on.
    ASSERT_TRUE(ParseSimFaults("bad-check", first, error));
    EXPECT_EQ(first.faults.badCheckAfterFrames, 0);
}

TEST(SimFaultSwitches, UnknownSwitchesAndBadValuesAreRefused)
{
    // Refused are a missing or empty value, a non-number, a negative or too large number, zero
    // where at least one is needed, a value on a plain flag, an empty switch after a comma, and
    // characters trailing a number.
    for (const char* text : {"silence", "silent-after", "silent-after=", "silent-after=x",
                             "silent-after=-1", "slow=99999999999", "split=0", "ident=", "merge=1",
                             "garbage,", "unplug-after=3x", "drop-write", "drop-write=0"}) {
        SimFaultSwitches s;
        std::string error;
        EXPECT_FALSE(ParseSimFaults(text, s, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

// "@ID" gives a switch to one processor of a line; without it every processor has it.
TEST(SimFaultSwitches, AFaultNamingAnIdGoesToThatProcessorAlone)
{
    CSimFaultPlan plan;
    std::string error;
    ASSERT_TRUE(plan.Add("silent-after=20@2,garbage", error)) << error;
    // Only the last @ splits off the id, so the ident keeps its inner @.
    ASSERT_TRUE(plan.Add("ident=QZ@P_V1.0@5", error)) << error;
    ASSERT_TRUE(plan.Add("slow=30", error)) << error;
    struct Expected
    {
        int id, silentAfter;
        const char* ident;
    };
    // Id 1 is named by no switch, so it gets only the switches without @ and keeps the default -1
    // and the empty ident.
    for (const Expected& e :
         {Expected{1, -1, ""}, Expected{2, 20, ""}, Expected{5, -1, "QZ@P_V1.0"}}) {
        const SimFaultSwitches s = plan.For(e.id);
        EXPECT_EQ(s.faults.silentAfterFrames, e.silentAfter) << e.id;
        EXPECT_EQ(s.ident, e.ident) << e.id;
        EXPECT_TRUE(s.faults.garbageBetweenFrames) << e.id;
        EXPECT_EQ(s.faults.answerDelayMs, 30) << e.id;
    }
    EXPECT_EQ(plan.NamedIds(), (std::vector<int>{2, 5}));

    // Ids 0 and 251 are refused, and a refused line adds nothing to the plan, not even its valid
    // switches.
    for (const char* text : {"silent-after=3@0", "silent-after=3@251", "silent-after=3@", "slow@2",
                             "garbage,silence@2"}) {
        CSimFaultPlan refused;
        EXPECT_FALSE(refused.Add(text, error)) << text;
        EXPECT_TRUE(refused.NamedIds().empty()) << text;
    }
}

} // namespace
