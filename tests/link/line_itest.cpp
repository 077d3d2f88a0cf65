// Two link sessions of different device ids on one pseudo-terminal, the test playing the
// processors on its other side: turns on the line and answers routed by their address byte.
#include "link/Command.h"
#include "link/Frame.h"
#include "link/FrameObserver.h"
#include "link/Line.h"
#include "link/ParameterMessages.h"
#include "model/Audio_Data.h"
#include "support/PostedMessages.h"
#include "support/PtyPair.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;

// An acknowledgement from the processor with this address, with the 0xFF in front.
Bytes AckFrom(int address)
{
    const FrameHeader header{kTypeAck, static_cast<uint8_t>(address), 0, kKindSystem, 0, 0};
    const auto message = BuildFrame(header, {});
    Bytes bytes(1 + static_cast<size_t>(message->Length()), 0xFF);
    std::copy_n(message->Bytes(), message->Length(), bytes.begin() + 1);
    return bytes;
}

struct FaultsSeen : IFrameObserver
{
    void OnFrame(const FrameEvent& event) override { faults.push_back(event.fault); }
    std::vector<FrameFault> faults;
};

class TwoSessions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (CSerialWnd::DefaultComMsg() == 0) CSerialWnd::SetDefaultComMsg(0xC123);
        ASSERT_EQ(one.OpenPort(pty.SlavePath(), &panelOne, 1), CCommand::OpenResult::ok);
        ASSERT_EQ(two.OpenPort(pty.SlavePath(), &panelTwo, 2), CCommand::OpenResult::ok);
        for (auto [session, id] : {std::pair{&one, 1}, std::pair{&two, 2}}) {
            CAudio_Data set;
            set.SetAddress(id);
            session->Enqueue(BuildLevelPoll(set));
            session->Enqueue(BuildLevelPoll(set));
        }
    }

    // The test's processors answer; the port event reaches the first panel, which reads.
    void Answer(const Bytes& bytes)
    {
        const size_t before = panelOne.PostedCount();
        pty.WriteMaster(bytes);
        ASSERT_TRUE(panelOne.WaitForPosted(before + 1));
        uintptr_t event = 0;
        for (const auto& posted : panelOne.Posted())
            if (posted.message == CCommand::PortMessage()) event = posted.wParam;
        one.OnPortEvent(event);
    }

    static size_t CountOf(const PostedMessages& panel, unsigned message)
    {
        const auto posted = panel.Posted();
        return static_cast<size_t>(std::count_if(
            posted.begin(), posted.end(), [&](const auto& m) { return m.message == message; }));
    }

    PtyPair pty;
    PostedMessages panelOne, panelTwo;
    CCommand one, two;
};

TEST_F(TwoSessions, TheyTakeTurnsAndEachAnswerGoesToItsOwnAddress)
{
    ASSERT_TRUE(one.SendHead());
    one.Head()->SetUnsent(false);
    // The line carries one request at a time: the other session waits for its turn.
    EXPECT_FALSE(two.SendHead());
    EXPECT_TRUE(two.Head()->IsUnsent());

    // A late answer from processor 2 (nothing of its own was written) never completes the
    // request of session 1, nor a message of its own that was never written.
    Answer(AckFrom(2));
    EXPECT_EQ(one.QueueCount(), 2);
    EXPECT_EQ(two.QueueCount(), 2);

    Answer(AckFrom(1));
    EXPECT_EQ(one.QueueCount(), 1);
    EXPECT_EQ(CountOf(panelTwo, WM_LINK_TURN), 1u); // the waiting session's turn
    // Session 1, just answered, goes behind the waiting one.
    EXPECT_FALSE(one.SendHead());
    ASSERT_TRUE(two.SendHead());
    two.Head()->SetUnsent(false);
    const size_t answered = CountOf(panelTwo, WM_LINK_ANSWERED);
    Answer(AckFrom(2));
    EXPECT_EQ(two.QueueCount(), 1);
    // Answered while the first panel handled the port event: the second hears of it.
    EXPECT_EQ(CountOf(panelTwo, WM_LINK_ANSWERED), answered + 1);
    EXPECT_EQ(CountOf(panelOne, WM_LINK_TURN), 1u);
    EXPECT_TRUE(one.SendHead());
}

TEST_F(TwoSessions, AnAnswerFromAnUnknownAddressIsDroppedAndLogged)
{
    FaultsSeen seen;
    one.SetFrameObserver(&seen);
    ASSERT_TRUE(one.SendHead());
    one.Head()->SetUnsent(false);
    Answer(AckFrom(9));
    EXPECT_EQ(one.QueueCount(), 2);
    ASSERT_FALSE(seen.faults.empty());
    EXPECT_EQ(seen.faults.back(), FrameFault::foreignAddress);
    one.SetFrameObserver(nullptr);
}

// A session leaving the line while its request is out: the others wait for that answer (or a
// short while) instead of talking over it; the answer then comes to nobody.
TEST_F(TwoSessions, ALeavingSessionsAnswerIsWaitedForAndThenDropped)
{
    ASSERT_TRUE(one.SendHead());
    one.Head()->SetUnsent(false);
    EXPECT_FALSE(two.SendHead());
    ASSERT_TRUE(one.ClosePort());
    EXPECT_FALSE(two.SendHead());
    FaultsSeen seen;
    two.SetFrameObserver(&seen);
    const size_t before = panelTwo.PostedCount();
    pty.WriteMaster(AckFrom(1));
    ASSERT_TRUE(panelTwo.WaitForPosted(before + 1));
    uintptr_t event = 0;
    for (const auto& posted : panelTwo.Posted())
        if (posted.message == CCommand::PortMessage()) event = posted.wParam;
    two.OnPortEvent(event);
    ASSERT_FALSE(seen.faults.empty());
    EXPECT_EQ(seen.faults.back(), FrameFault::foreignAddress);
    EXPECT_TRUE(two.SendHead());
    two.SetFrameObserver(nullptr);
}

TEST_F(TwoSessions, TheLastSessionLeavingClosesThePort)
{
    const std::string path = pty.SlavePath();
    EXPECT_TRUE(CLine::Find(path));
    one.ClosePort();
    EXPECT_TRUE(CLine::Find(path));
    two.ClosePort();
    EXPECT_FALSE(CLine::Find(path));
    CCommand again;
    EXPECT_EQ(again.OpenPort(path, &panelOne, 1), CCommand::OpenResult::ok);
}

} // namespace
